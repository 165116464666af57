/*
 * Builds a QTextDocument from the events of an RtfParser and decodes the pictures found on the
 * way. Text outside tables gathers in a segment (m_segText with its runs and paragraph formats)
 * that FlushSegment inserts in one go, while text in a table goes straight to m_cursor. A table's
 * events are first queued and measured, then replayed through the same handlers once its size is
 * known. Ends of paragraphs, cells and rows mostly just set flags, and EnsureBlock acts on them
 * when more content arrives. The parser must be set before parsing, and DocumentEnd must come
 * last, as it inserts what is still waiting.
 */
#include "rtf/qt/RtfDocumentBuilder.h"

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "rtf/core/RtfToText.h"
#include "rtf/qt/PictureImage.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfReader.h"

namespace rtf {

namespace {

// 1440 twips and 96 pixels to the inch make 15 twips a pixel.
constexpr double kTwipsPerPixel = 1440.0 / 96.0;
constexpr int kMaxColumns = 63;     // as many as RTF tables hold
constexpr double kMaxSide = 16000;  // pixels a picture is shown at, at most
constexpr int kMaxBitmapSide = 16384;
// Decoded pixels one document may hold; a picture is at most 128 MB.
constexpr std::int64_t kPictureBudgetBytes = std::int64_t{512} * 1024 * 1024;

void PutLe16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void PutLe32(QByteArray& out, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Bytes past the end read as 0 instead of failing, so callers must treat 0 as a possible answer:
// DecodeDib rejects a header size of 0 and takes a colour count of 0 as not given.
std::uint32_t GetLe32(const std::string& data, std::size_t at) {
    if (at + 4 > data.size())
        return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::uint16_t GetLe16(const std::string& data, std::size_t at) {
    if (at + 2 > data.size())
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      (static_cast<unsigned char>(data[at + 1]) << 8));
}

// A packed device-independent bitmap (header, colour table, bits) as a BMP file.
QImage DecodeDib(const std::string& data, int limitMb) {
    // The file header that DecodeDib puts in front must say where the pixels start, and that
    // depends on the colour table. With a 40-byte header, 8 bits a pixel and no colour count, the
    // table has 256 entries of 4 bytes, so the pixels start at 14 + 40 + 1024 = 1078.
    const std::uint32_t headerSize = GetLe32(data, 0);
    if (headerSize < 12 || headerSize > data.size())
        return {};
    std::uint32_t paletteBytes = 0;
    if (headerSize == 12) {
        // The 12-byte header has its depth at offset 10 and colour entries of 3 bytes, not 4: at 8
        // bits, 3 << 8 = 768 bytes.
        const int bits = GetLe16(data, 10);
        if (bits <= 8)
            paletteBytes = 3u << bits;
    } else {
        const int bits = GetLe16(data, 14);
        const std::uint32_t compression = GetLe32(data, 16);
        std::uint32_t used = headerSize >= 36 ? GetLe32(data, 32) : 0;
        if (used == 0 && bits <= 8)
            used = 1u << bits;
        // The count comes from the data, so it is capped before the multiplication, which could
        // otherwise wrap around in 32 bits.
        if (used > 256)
            used = 256;
        paletteBytes = used * 4;
        if (headerSize == 40 && compression == 3)
            paletteBytes += 12;  // BI_BITFIELDS masks
    }
    QByteArray file;
    file.reserve(static_cast<int>(data.size() + 14));
    file.append("BM", 2);
    PutLe32(file, static_cast<std::int64_t>(data.size() + 14));
    PutLe32(file, 0);
    PutLe32(file, 14 + static_cast<std::int64_t>(headerSize) + paletteBytes);
    file.append(data.data(), static_cast<qsizetype>(data.size()));
    return DecodeImage(file, "BMP", limitMb);
}

// A device-dependent bitmap: only its bits are stored; its size and depth
// come from \picw, \pich, \wbmbitspixel and \wbmwidthbytes.
QImage DecodeWbitmap(const Picture& picture, int limitMb) {
    const int width = picture.width;
    const int height = picture.height;
    const int bits = picture.bitsPerPixel * std::max(picture.planes, 1);
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return {};
    // Source rows are padded to 2 bytes and BMP rows to 4. Ten pixels of 1 bit take (10 + 15) / 16
    // * 2 = 2 bytes in the source and (10 + 31) / 32 * 4 = 4 in the file.
    const std::int64_t srcStride =
        picture.widthBytes > 0 ? picture.widthBytes : ((std::int64_t{width} * bits + 15) / 16) * 2;
    const std::int64_t dstStride = ((std::int64_t{width} * bits + 31) / 32) * 4;
    if (dstStride * height > std::int64_t{limitMb} * 1024 * 1024)
        return {};
    // This check and the next keep the copy loop inside picture.data: all rows must be there, and
    // a stated row width must be enough for the pixels it is said to hold.
    if (srcStride * height > static_cast<std::int64_t>(picture.data.size()))
        return {};
    if (srcStride < (std::int64_t{width} * bits + 7) / 8)
        return {};
    const int colors = bits <= 8 ? 1 << bits : 0;
    QByteArray file;
    const std::int64_t offset = 14 + 40 + colors * 4;
    file.append("BM", 2);
    PutLe32(file, offset + dstStride * height);
    PutLe32(file, 0);
    PutLe32(file, offset);
    PutLe32(file, 40);
    PutLe32(file, width);
    // A negative height marks a top-down BMP. PutLe32 writes its low 32 bits, which are the two's
    // complement form the header needs.
    PutLe32(file, -height);  // rows run top down
    PutLe16(file, 1);
    PutLe16(file, bits);
    PutLe32(file, 0);
    PutLe32(file, dstStride * height);
    PutLe32(file, 3780);
    PutLe32(file, 3780);
    PutLe32(file, colors);
    PutLe32(file, 0);
    for (int i = 0; i < colors; ++i) {
        // The device's palette is not stored: a grey ramp (black and white
        // for one bit per pixel).
        const int level = colors > 1 ? i * 255 / (colors - 1) : 0;
        // A palette entry is blue, green, red and a zero byte. At 4 bits the levels rise by 17,
        // from 0 for entry 0 to 255 for entry 15.
        file.append(static_cast<char>(level));
        file.append(static_cast<char>(level));
        file.append(static_cast<char>(level));
        file.append('\0');
    }
    for (int y = 0; y < height; ++y) {
        QByteArray row(static_cast<qsizetype>(dstStride), '\0');
        // The shorter stride bounds the copy. A narrower source row leaves zero padding at the
        // end, and a wider one loses only bytes beyond the padded BMP row.
        std::memcpy(row.data(), picture.data.data() + y * srcStride,
                    static_cast<std::size_t>(std::min(srcStride, dstStride)));
        file.append(row);
    }
    return DecodeImage(file, "BMP", limitMb);
}

// Keeps a side between 1 and kMaxSide pixels, so the sizes computed from it are neither zero nor
// too large for an int.
double ClampSide(double value) {
    return std::clamp(value, 1.0, kMaxSide);
}

Qt::Alignment QtAlignment(Alignment alignment) {
    switch (alignment) {
        case Alignment::Right:
            return Qt::AlignRight;
        case Alignment::Center:
            return Qt::AlignHCenter;
        case Alignment::Justify:
            return Qt::AlignJustify;
        case Alignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

QTextListFormat::Style QtListStyle(ListStyle style) {
    switch (style) {
        case ListStyle::Decimal:
            return QTextListFormat::ListDecimal;
        case ListStyle::LowerAlpha:
            return QTextListFormat::ListLowerAlpha;
        case ListStyle::UpperAlpha:
            return QTextListFormat::ListUpperAlpha;
        case ListStyle::LowerRoman:
            return QTextListFormat::ListLowerRoman;
        case ListStyle::UpperRoman:
            return QTextListFormat::ListUpperRoman;
        case ListStyle::Bullet:
        case ListStyle::None:
            break;
    }
    return QTextListFormat::ListDisc;
}

// Shared by all builders and null until SetMetafileDecoder is called. While it is null, WMF and
// EMF pictures decode to a null image, and PictureFound puts a placeholder in the text.
MetafileDecoder g_metafileDecoder = nullptr;

QImage DecodeMetafile(const Picture& picture, int limitMb) {
    if (g_metafileDecoder == nullptr)
        return {};
    // Drawn at twice the size shown, so that print and zoom stay sharp.
    const QSizeF shown = PictureDisplaySize(picture, QImage());
    QSize pixels(static_cast<int>(std::lround(shown.width() * 2)),
                 static_cast<int>(std::lround(shown.height() * 2)));
    const std::int64_t bytes = std::int64_t{pixels.width()} * pixels.height() * 4;
    const std::int64_t limit = std::int64_t{limitMb} * 1024 * 1024;
    if (bytes > limit) {
        // Bytes grow with the square of the side, hence the square root. A picture shown at 16000
        // by 16000 would be drawn at 32000 by 32000, or 4,096,000,000 bytes; a limit of 128 MB
        // gives a factor of about 0.181, so it is drawn at 5792 by 5792.
        const double shrink = std::sqrt(static_cast<double>(limit) / static_cast<double>(bytes));
        pixels = QSize(std::max(1, static_cast<int>(pixels.width() * shrink)),
                       std::max(1, static_cast<int>(pixels.height() * shrink)));
    }
    return g_metafileDecoder(picture.kind, picture.data, pixels);
}

}  // namespace

void SetMetafileDecoder(MetafileDecoder decoder) {
    g_metafileDecoder = decoder;
}

QImage DecodePicture(const Picture& picture, int limitMb) {
    if (picture.data.empty())
        return {};
    // Wraps the data without copying it, so picture.data must stay alive and unchanged while bytes
    // is in use. That holds here because decoding finishes before the return.
    const QByteArray bytes =
        QByteArray::fromRawData(picture.data.data(), static_cast<qsizetype>(picture.data.size()));
    switch (picture.kind) {
        case PictureKind::Png:
            return DecodeImage(bytes, "PNG", limitMb);
        case PictureKind::Jpeg:
            return DecodeImage(bytes, "JPEG", limitMb);
        case PictureKind::Dib:
            return DecodeDib(picture.data, limitMb);
        case PictureKind::Wbitmap:
            return DecodeWbitmap(picture, limitMb);
        case PictureKind::Wmf:
        case PictureKind::Emf:
            return DecodeMetafile(picture, limitMb);
        case PictureKind::Unknown:
        case PictureKind::MacPict:
            break;
    }
    return {};
}

// Each side is worked out in twips from the first value that is positive: the goal size, the
// stored size, the decoded pixels, and at last 64 pixels. The scale then applies in percent, with
// 0 or less taken as 100. A goal of 3000 twips at 50 percent gives 1500 twips, or 100 pixels.
QSizeF PictureDisplaySize(const Picture& picture, const QImage& decoded) {
    auto side = [&](int goal, int natural, int pixels, int scale) {
        double twips = goal;
        if (twips <= 0) {
            if (picture.kind == PictureKind::Wmf || picture.kind == PictureKind::Emf) {
                // A \picw of 2540 is one inch: 1440 twips, or 96 pixels. Decoded pixels are not a
                // fallback here, so DecodeMetafile can ask for the size with a null image before
                // anything is drawn.
                twips = natural * 1440.0 / 2540.0;  // \picw of a metafile is in 0.01 mm
            } else {
                twips = (natural > 0 ? natural : pixels) * kTwipsPerPixel;
            }
        }
        if (twips <= 0)
            twips = 64 * kTwipsPerPixel;
        const double scaled = twips * (scale > 0 ? scale : 100) / 100.0;
        return ClampSide(scaled / kTwipsPerPixel);
    };
    return {side(picture.goalWidth, picture.width, decoded.width(), picture.scaleX),
            side(picture.goalHeight, picture.height, decoded.height(), picture.scaleY)};
}

// Draws a grey box with a frame and both diagonals. Its pixels stop at 1024 a side to save memory,
// while PictureFound still gives the image format the full size, so a larger placeholder is
// stretched when shown.
QImage PlaceholderImage(QSizeF size) {
    const int w = std::clamp(static_cast<int>(size.width() + 0.5), 1, 1024);
    const int h = std::clamp(static_cast<int>(size.height() + 0.5), 1, 1024);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.drawLine(0, 0, w - 1, h - 1);
    painter.drawLine(0, h - 1, w - 1, 0);
    painter.end();
    return image;
}

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument& doc) : m_doc(doc), m_cursor(&doc) {
    m_cursor.movePosition(QTextCursor::End);
}

// Packs the flags and the vertical alignment into the low bits, then mixes in the numbers. A field
// left out here costs only collisions, but one that the comparison of CharFormat ignores must not
// be added, or equal formats would get different hashes.
std::size_t RtfDocumentBuilder::CharFormatHash::operator()(const CharFormat& c) const noexcept {
    std::size_t h = static_cast<std::size_t>(c.bold) | (static_cast<std::size_t>(c.italic) << 1) |
                    (static_cast<std::size_t>(c.underline) << 2) |
                    (static_cast<std::size_t>(c.strike) << 3) |
                    (static_cast<std::size_t>(c.hidden) << 4) |
                    (static_cast<std::size_t>(c.verticalAlign + 1) << 5);
    for (const int v : {c.font, c.halfPoints, c.color, c.highlight})
        h = h * 1000003u ^ static_cast<std::size_t>(static_cast<unsigned>(v));
    return h;
}

// The reference stays good until the cache is emptied, so Append can store its address in a run
// and compare formats by address alone.
const QTextCharFormat& RtfDocumentBuilder::QtFormat(const CharFormat& chr) {
    // Formats are few and runs alternate between them: every one is built
    // once, and the same QTextCharFormat (whose hash Qt keeps) is passed on.
    if (m_lastQtFormat && chr == m_lastChr)
        return *m_lastQtFormat;
    if (auto it = m_formats.find(chr); it != m_formats.end()) {
        m_lastChr = chr;
        m_lastQtFormat = &it->second;
        return it->second;
    }
    if (m_formats.size() >= kMaxCachedFormats) {
        // Runs still waiting in the segment point at formats in m_formats, so they must be
        // inserted before the map is cleared.
        FlushSegment();
        m_formats.clear();  // pointers into it die with it
        m_lastQtFormat = nullptr;
    }
    QTextCharFormat f;
    f.setFontWeight(chr.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(chr.italic);
    f.setFontUnderline(chr.underline);
    f.setFontStrikeOut(chr.strike);
    // RTF counts font sizes in half points: 23 becomes 11.5 points.
    f.setFontPointSize(chr.halfPoints / 2.0);
    if (chr.verticalAlign > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (chr.verticalAlign < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (m_parser) {
        const FontEntry* font = m_parser->Font(chr.font >= 0 ? chr.font : m_parser->DefaultFont());
        if (font && !font->name.empty()) {
            // The family as one string, which reads back as a list of one
            // (fontFamilies().toStringList()): QTextDocument finds a format
            // again by its hash, and a list adds nothing to the hash, so
            // formats differing only in their font, as many of them do,
            // would all be compared with each other.
            f.setProperty(QTextFormat::FontFamilies, QString::fromStdString(font->name));
            // What to draw when the family is missing here.
            switch (font->family) {
                case FontFamily::Roman:
                    f.setFontStyleHint(QFont::Serif);
                    break;
                case FontFamily::Swiss:
                    f.setFontStyleHint(QFont::SansSerif);
                    break;
                case FontFamily::Modern:
                    f.setFontStyleHint(QFont::Monospace);
                    break;
                case FontFamily::Script:
                    f.setFontStyleHint(QFont::Cursive);
                    break;
                case FontFamily::Decor:
                    f.setFontStyleHint(QFont::Decorative);
                    break;
                case FontFamily::Nil:
                case FontFamily::Tech:
                case FontFamily::Bidi:
                    break;
            }
        }
        // Index 0 and entries marked automatic set no colour, which leaves the choice to whatever
        // displays the document.
        if (const Color* c = m_parser->ColorAt(chr.color); c && !c->automatic && chr.color > 0) {
            f.setForeground(QColor(c->red, c->green, c->blue));
        }
        if (const Color* c = m_parser->ColorAt(chr.highlight);
            c && !c->automatic && chr.highlight > 0) {
            f.setBackground(QColor(c->red, c->green, c->blue));
        }
    }
    m_lastChr = chr;
    m_lastQtFormat = &m_formats.emplace(chr, std::move(f)).first->second;
    return *m_lastQtFormat;
}

// Moves the cursor behind the table and forgets it. The position is held to the last one the
// document has. A block already stands there, so no paragraph end stays pending; otherwise the
// next text would begin with an extra empty paragraph.
void RtfDocumentBuilder::EndTable() {
    const int after = m_table->lastPosition() + 1;
    m_cursor.setPosition(std::min(after, m_doc.characterCount() - 1));
    m_table = nullptr;
    m_cellPending = false;
    m_rowEnded = false;
    m_blockPending = false;
}

// Brings the cursor to where the next content belongs, by acting on the flags that earlier ends
// have set. Because the move waits for content, a last paragraph, cell or row end leaves no empty
// one behind. Each handler that writes must call this first, and WalkTable must follow the same
// steps for the planned table size to be right.
void RtfDocumentBuilder::EnsureBlock(const ParaFormat& para) {
    if (para.tableDepth > 0) {
        if (!m_table) {
            // Waiting text belongs before the table, and the cursor moves past it only once it is
            // inserted.
            FlushSegment();
            // A table inserted after text opens its own block boundary: the
            // pending paragraph end needs no empty block of its own.
            if (m_blockPending && m_cursor.block() == m_doc.begin() &&
                m_cursor.block().length() == 1) {
                // A block's length counts its separator, so 1 means empty. The mark tells a real
                // empty paragraph of the RTF from the empty first block that Qt keeps before a
                // table at the start of a document.
                QTextBlockFormat f = m_cursor.blockFormat();
                f.setProperty(EmptyParagraphProperty, true);
                m_cursor.setBlockFormat(f);
            }
            m_blockPending = false;
            QTextTableFormat format;
            format.setBorder(1);
            format.setCellPadding(2);
            format.setCellSpacing(0);
            // The planned size comes from InsertDeferredTable, so the table is normally made
            // whole, without growing cell by cell. The plan goes back to 1 by 1 at once, as it
            // holds for this table alone.
            m_table = m_cursor.insertTable(m_plannedRows, m_plannedColumns, format);
            m_plannedRows = 1;
            m_plannedColumns = 1;
            m_row = 0;
            m_column = 0;
            m_cellPending = false;
            m_rowEnded = false;
            m_cursor = m_table->cellAt(0, 0).firstCursorPosition();
            return;
        }
        if (m_rowEnded) {
            if (m_row + 1 >= m_table->rows())
                m_table->appendRows(1);
            ++m_row;
            m_column = 0;
            m_rowEnded = false;
            m_cellPending = false;
            m_blockPending = false;
            m_cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
            return;
        }
        if (m_cellPending) {
            m_cellPending = false;
            m_blockPending = false;
            if (m_column + 1 < kMaxColumns) {
                ++m_column;
                if (m_column >= m_table->columns()) {
                    m_table->appendColumns(1);
                    // A new column also gives cells to the rows above, where the RTF had none, so
                    // these are marked as padding.
                    for (int r = 0; r < m_row; ++r)
                        MarkPadding(r, m_column);
                }
                m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
            } else {
                // Cells beyond the last column share it, separated by tabs.
                m_cursor = m_table->cellAt(m_row, m_column).lastCursorPosition();
                m_cursor.insertText(QStringLiteral("\t"));
            }
            return;
        }
    } else if (m_table && (m_rowEnded || m_cellPending)) {
        // Content outside the table closes it only after a cell or row end. Before that, the open
        // cell takes it.
        EndTable();
        return;
    }
    if (m_blockPending) {
        if (m_table) {
            m_cursor.insertBlock();
        } else {
            // insertText turns this character into a new block, so the whole segment can hold many
            // paragraphs and still go in with one call.
            m_segText += QChar(QChar::ParagraphSeparator);
        }
        m_blockPending = false;
    }
}

// Formats the block at m_cursor and puts it in its list, if it has one. Lists with a positive
// listKey are found by key and level wherever they go on in the document; others go on by style
// and level, either directly or by their start number.
void RtfDocumentBuilder::ApplyBlockFormat(const ParaFormat& para) {
    const bool inList = para.listStyle != ListStyle::None;
    // Paragraphs repeat a few formats: each is built once.
    const std::array<int, 7> formatKey = {static_cast<int>(para.alignment),
                                          para.spaceBefore,
                                          para.spaceAfter,
                                          para.rightIndent,
                                          inList ? 0 : para.leftIndent,
                                          inList ? 0 : para.firstIndent,
                                          inList};
    // The key must hold every value the format below is built from, or paragraphs that differ
    // would share one format. Indents count as 0 in lists because they are not set there, so list
    // items with different indents share an entry.
    auto cached = m_blockFormats.find(formatKey);
    if (cached == m_blockFormats.end()) {
        QTextBlockFormat f;
        f.setAlignment(QtAlignment(para.alignment));
        f.setTopMargin(para.spaceBefore / kTwipsPerPixel);
        f.setBottomMargin(para.spaceAfter / kTwipsPerPixel);
        f.setRightMargin(std::max(para.rightIndent, 0) / kTwipsPerPixel);
        if (!inList) {
            // A list's own indent places its paragraphs and their markers.
            f.setLeftMargin(std::max(para.leftIndent, 0) / kTwipsPerPixel);
            f.setTextIndent(para.firstIndent / kTwipsPerPixel);
        }
        if (m_blockFormats.size() >= kMaxCachedFormats)
            m_blockFormats.clear();
        cached = m_blockFormats.emplace(formatKey, f).first;
    }
    // This replaces the block's whole format, including its link to a list, so the list can only
    // be joined afterwards.
    m_cursor.setBlockFormat(cached->second);
    if (!inList) {
        // Any paragraph outside a list breaks off the running older list. It can still be taken up
        // again through m_lastLegacy.
        m_legacyList = nullptr;
        return;
    }
    QTextList* list = nullptr;
    if (para.listKey > 0) {
        const std::pair key(para.listKey, para.listLevel);
        auto it = m_lists.find(key);
        if (it != m_lists.end())
            list = it->second;
    } else if (m_legacyList && m_legacyStyle == para.listStyle && m_legacyLevel == para.listLevel) {
        list = m_legacyList;
    } else if (para.listStart > 1) {
        // Numbered on from an earlier list of its kind, after other paragraphs.
        auto it = m_lastLegacy.find(std::pair(static_cast<int>(para.listStyle), para.listLevel));
        // A list with 3 items goes on when a paragraph says it starts at 4. With any other start
        // number, a new list is made.
        if (it != m_lastLegacy.end() && it->second->count() + 1 == para.listStart) {
            list = it->second;
            m_legacyList = list;
            m_legacyStyle = para.listStyle;
            m_legacyLevel = para.listLevel;
        }
    }
    if (list) {
        list->add(m_cursor.block());
        return;
    }
    QTextListFormat lf;
    lf.setStyle(QtListStyle(para.listStyle));
    lf.setIndent(para.listLevel + 1);
    if (const auto* affixes = m_parser ? m_parser->ListAffixes(para.listAffixes) : nullptr;
        affixes && para.listKey < 0) {
        // An older list says what stands around its numbers ("1)", "(a)").
        lf.setNumberPrefix(QString::fromStdString(affixes->first));
        lf.setNumberSuffix(QString::fromStdString(affixes->second));
    }
    // createList also makes the current block the first item, so no add is needed.
    list = m_cursor.createList(lf);
    if (para.listKey > 0) {
        m_lists[std::pair(para.listKey, para.listLevel)] = list;
        m_legacyList = nullptr;
    } else {
        m_legacyList = list;
        m_legacyStyle = para.listStyle;
        m_legacyLevel = para.listLevel;
        m_lastLegacy[std::pair(static_cast<int>(para.listStyle), para.listLevel)] = list;
    }
}

void RtfDocumentBuilder::Append(QStringView text, const QTextCharFormat& format,
                                const ParaFormat& para) {
    EnsureBlock(para);
    if (m_table) {
        m_cursor.insertText(text.toString(), format);
        return;
    }
    // Measured after EnsureBlock, which may have added a separator. A run of 5 characters at 0
    // followed by a separator means the new text starts at 6, not 5, so runs never reach across
    // paragraphs.
    const int start = static_cast<int>(m_segText.size());
    m_segText += text;
    if (!m_segRuns.empty() && m_segRuns.back().format == &format &&
        m_segRuns.back().start + m_segRuns.back().length == start) {
        m_segRuns.back().length += static_cast<int>(text.size());
    } else {
        m_segRuns.push_back({start, static_cast<int>(text.size()), &format});
    }
}

void RtfDocumentBuilder::FlushSegment() {
    if (m_segText.isEmpty() && m_segParas.empty())
        return;
    // Text outside tables goes in as one insertion in the format most of it
    // has; the rest of the formats are then set on their runs, and the
    // paragraphs' formats on their blocks. One insertion per run would walk
    // the document's tree once per run, and runs alternate formats.
    const int start = m_cursor.position();
    // Taken before the insertion, which moves m_cursor on to the last block; the paragraph formats
    // are handed out from the first one.
    QTextBlock block = m_cursor.block();
    std::unordered_map<const QTextCharFormat*, qsizetype> lengths;
    const QTextCharFormat* dominant = nullptr;
    for (const Run& run : m_segRuns) {
        // An image format must not become the base, or ordinary text would be inserted as images.
        if (run.format->isImageFormat())
            continue;
        const qsizetype total = lengths[run.format] += run.length;
        if (!dominant || total > lengths[dominant])
            dominant = run.format;
    }
    const QTextCharFormat base = dominant ? *dominant : m_cursor.charFormat();
    m_cursor.insertText(m_segText, base);
    const int end = m_cursor.position();
    // A second cursor sets the formats, and since nothing is inserted or removed by it, start plus
    // a run's offset stays the right position throughout.
    QTextCursor range(&m_doc);
    for (const Run& run : m_segRuns) {
        if (run.format == dominant)
            continue;
        range.setPosition(start + run.start);
        range.setPosition(start + run.start + run.length, QTextCursor::KeepAnchor);
        range.setCharFormat(*run.format);
    }
    for (const std::optional<ParaFormat>& para : m_segParas) {
        if (!block.isValid())
            break;
        m_cursor.setPosition(block.position());
        if (para) {
            ApplyBlockFormat(*para);
        } else if (const QTextBlock before = block.previous(); before.isValid()) {
            // A line of its own, with the format of the one before (as a new
            // block takes in the editor).
            m_cursor.setBlockFormat(before.blockFormat());
            if (QTextList* list = before.textList())
                list->add(block);
        }
        block = block.next();
    }
    // ApplyBlockFormat works at m_cursor, so the loop has moved it; what follows must be added at
    // the end again.
    m_cursor.setPosition(end);
    m_segText.clear();
    m_segRuns.clear();
    m_segParas.clear();
    // Runs of pictures point into m_segImages, so it is emptied only when the runs are gone.
    m_segImages.clear();
    m_segTabEnd = -1;
}

// Tells a handler whether to queue its event instead of carrying it out. Queuing starts with the
// first event inside a table and ends with the first one outside it after a cell or row has ended.
// During the replay the answer is false, so the same handlers then do the work.
bool RtfDocumentBuilder::Deferred(const ParaFormat& para, bool mayEndTable) {
    if (m_replaying)
        return false;
    if (!m_deferring) {
        if (para.tableDepth <= 0 || m_table)
            return false;
        m_deferring = true;
        m_walk = {};
    } else if (mayEndTable && para.tableDepth <= 0 && (m_walk.rowEnded || m_walk.cellPending)) {
        // The replay leaves the table open. The caller then carries out its own event, whose
        // EnsureBlock closes the table.
        InsertDeferredTable();  // this event is the first after the table
        return false;
    }
    return true;
}

// Only counts and never touches the document. For a row of 2 cells and then a row of 3, it ends
// with row 1 and 3 columns, so the plan is 2 rows by 3 columns. The column limit must be the one
// EnsureBlock uses.
void RtfDocumentBuilder::WalkTable(const ParaFormat& para) {
    // As EnsureBlock moves through the table.
    if (para.tableDepth <= 0)
        return;
    auto& w = m_walk;
    if (!w.started) {
        w = {};
        w.started = true;
        w.columns = 1;
    } else if (w.rowEnded) {
        ++w.row;
        w.column = 0;
        w.rowEnded = false;
        w.cellPending = false;
    } else if (w.cellPending) {
        w.cellPending = false;
        if (w.column + 1 < kMaxColumns) {
            ++w.column;
            w.columns = std::max(w.columns, w.column + 1);
        }
    }
}

void RtfDocumentBuilder::Defer(TableEvent event) {
    using Kind = TableEvent::Kind;
    const ParaFormat& para = event.para;
    // A row end of the table itself only sets flags, as in RowEnd, while nested ones take a step
    // as content does. Stepping here would count a cell that is never opened.
    if (event.kind == Kind::RowEnd && !event.nested && m_walk.started) {
        m_walk.cellPending = false;
        m_walk.rowEnded = true;
    } else {
        WalkTable(para);
        if (event.kind == Kind::CellEnd && !event.nested && para.tableDepth != 0)
            m_walk.cellPending = true;
    }
    m_tableEvents.push_back(std::move(event));
}

void RtfDocumentBuilder::InsertDeferredTable() {
    using Kind = TableEvent::Kind;
    m_deferring = false;
    m_plannedRows = m_walk.row + 1;
    m_plannedColumns = m_walk.columns;
    // The queue is emptied before the replay, and clear() puts the moved-from vector into a known
    // state for the next table.
    const std::vector<TableEvent> events = std::move(m_tableEvents);
    m_tableEvents.clear();
    m_replaying = true;
    for (const TableEvent& e : events) {
        switch (e.kind) {
            case Kind::Text:
                Text(e.text, e.chr, e.para);
                break;
            case Kind::ParagraphEnd:
                ParagraphEnd(e.para);
                break;
            case Kind::LineBreak:
                LineBreak(e.chr, e.para);
                break;
            case Kind::CellEnd:
                CellEnd(e.para, e.nested);
                break;
            case Kind::RowEnd:
                RowEnd(e.para, e.nested);
                break;
            case Kind::Picture:
                PictureFound(*e.picture, e.chr, e.para);
                break;
        }
    }
    m_replaying = false;
    m_plannedRows = 1;
    m_plannedColumns = 1;
}

void RtfDocumentBuilder::Text(std::string_view utf8, const CharFormat& chr,
                              const ParaFormat& para) {
    if (Deferred(para)) {
        // The queue keeps its own copy of the text, since the view need not last beyond this call.
        Defer({TableEvent::Kind::Text, std::string(utf8), chr, para});
        return;
    }
    const QTextCharFormat& format = QtFormat(chr);
    Append(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), format, para);
}

void RtfDocumentBuilder::ParagraphEnd(const ParaFormat& para) {
    if (Deferred(para)) {
        Defer({TableEvent::Kind::ParagraphEnd, {}, {}, para});
        return;
    }
    // A paragraph end is content too: with "a", two ends and "b", the second end opens the empty
    // block between them, and "b" opens the third.
    EnsureBlock(para);
    EndBlock(para);
    m_blockPending = true;
}

// Without a value, the block takes the format of the one before. In a table nothing needs doing
// for that, because insertBlock already carries the format over; elsewhere the empty entry tells
// FlushSegment to copy it.
void RtfDocumentBuilder::EndBlock(const std::optional<ParaFormat>& para) {
    if (m_table) {
        if (para)
            ApplyBlockFormat(*para);
        return;
    }
    // The segment's blocks end in order: this is the format of the next one.
    m_segParas.push_back(para);
}

void RtfDocumentBuilder::LineBreak(const CharFormat& chr, const ParaFormat& para) {
    if (Deferred(para)) {
        Defer({TableEvent::Kind::LineBreak, {}, chr, para});
        return;
    }
    const QTextCharFormat& format = QtFormat(chr);
    // A line separator breaks the line but stays in the same block, so the paragraph keeps one
    // format.
    const QChar separator = QChar::LineSeparator;
    Append(QStringView(&separator, 1), format, para);
}

void RtfDocumentBuilder::MarkPadding(int row, int column) {
    QTextTableCell cell = m_table->cellAt(row, column);
    if (cell.row() != row || cell.column() != column)
        return;  // part of a cell spanning from elsewhere
    QTextCharFormat format = cell.format();
    format.setProperty(PaddingCellProperty, true);
    cell.setFormat(format);
}

void RtfDocumentBuilder::CellEnd(const ParaFormat& para, bool nested) {
    if (Deferred(para)) {
        Defer({TableEvent::Kind::CellEnd, {}, {}, para, nested});
        return;
    }
    if (nested || para.tableDepth == 0) {
        // Cells of nested tables (and cell marks outside tables) are kept in
        // the enclosing cell, separated by tabs.
        EnsureBlock(para);
        if (m_table) {
            m_cursor.insertText(QStringLiteral("\t"));
            m_cellTabEnd = m_cursor.position();
        } else {
            const QChar tab = u'\t';
            Append(QStringView(&tab, 1),
                   m_segRuns.empty() ? QtFormat(CharFormat{}) : *m_segRuns.back().format, para);
            m_segTabEnd = static_cast<int>(m_segText.size());
        }
        return;
    }
    // Called even for a cell without content, so that an empty cell is still stepped into and
    // counted before its end is noted.
    EnsureBlock(para);
    ApplyBlockFormat(para);
    m_cellPending = true;
}

void RtfDocumentBuilder::RowEnd(const ParaFormat& para, bool nested) {
    // The end of a row of the table does not end the table (EnsureBlock).
    if (Deferred(para, nested)) {
        Defer({TableEvent::Kind::RowEnd, {}, {}, para, nested});
        return;
    }
    if (nested || !m_table) {
        // A nested row ends a line in the enclosing cell; the tab after its
        // last cell separates nothing.
        EnsureBlock(para);
        if (m_table) {
            // The tab goes only if the cursor still stands right behind it; anything written since
            // then means it does separate something.
            if (m_cellTabEnd == m_cursor.position())
                m_cursor.deletePreviousChar();
        } else if (m_segTabEnd == static_cast<int>(m_segText.size())) {
            m_segText.chop(1);
            // A run left with no length is dropped, so a later Append cannot extend an empty one.
            if (--m_segRuns.back().length == 0)
                m_segRuns.pop_back();
        }
        m_cellTabEnd = -1;
        m_segTabEnd = -1;
        EndBlock(std::nullopt);
        m_blockPending = true;
        return;
    }
    // In a table of 5 columns, a row that ends in column 1 has its cells 2, 3 and 4 marked, which
    // sets them apart from empty cells the RTF really had.
    for (int c = m_column + 1; c < m_table->columns(); ++c)
        MarkPadding(m_row, c);
    m_cellPending = false;
    m_rowEnded = true;
    m_blockPending = false;
}

void RtfDocumentBuilder::PictureFound(const Picture& picture, const CharFormat& chr,
                                      const ParaFormat& para) {
    if (Deferred(para)) {
        Defer({TableEvent::Kind::Picture,
               {},
               chr,
               para,
               false,
               std::make_shared<const Picture>(picture)});
        return;
    }
    EnsureBlock(para);
    // Decoded pixels count against the document's budget; pictures beyond
    // it are shown as placeholders (their RTF is kept all the same).
    const std::int64_t left = kPictureBudgetBytes - m_decodedBytes;
    QImage image;
    // The limit is in whole megabytes, so 50.5 MB left allows 50. Below 1 MB it would round to 0,
    // which Qt takes as no limit; such pictures are not decoded at all.
    if (left >= 1024 * 1024 && picture.data.size() > 0)
        image = DecodePicture(picture, static_cast<int>(std::min<std::int64_t>(left >> 20, 128)));
    m_decodedBytes += image.sizeInBytes();
    const bool placeholder = image.isNull();
    // Worked out before a placeholder replaces the image, since the placeholder's own pixels say
    // nothing about the picture's size.
    const QSizeF size = PictureDisplaySize(picture, image);
    if (placeholder)
        image = PlaceholderImage(size);
    // The running number gives each picture a resource of its own, and DocumentImage finds the
    // pixels again by this name.
    const QString name =
        QStringLiteral("%1:%2").arg(QLatin1String(PictureResourceScheme)).arg(++m_pictures);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(size.width());
    f.setHeight(size.height());
    f.setProperty(OriginalRtfProperty, QByteArray(picture.original.data(),
                                                  static_cast<qsizetype>(picture.original.size())));
    if (placeholder)
        f.setProperty(PlaceholderProperty, true);
    if (m_table) {
        m_cursor.insertImage(f);
        return;
    }
    // The run keeps the address of this element, so the container must not move its elements until
    // FlushSegment has emptied it.
    m_segImages.push_back(f);
    const QChar object = QChar::ObjectReplacementCharacter;
    Append(QStringView(&object, 1), m_segImages.back(), para);
}

void RtfDocumentBuilder::DocumentEnd(const ParaFormat& para) {
    if (m_deferring)
        InsertDeferredTable();
    if (m_table && (m_rowEnded || m_cellPending)) {
        EndTable();
        return;
    }
    // A last paragraph without an end mark still needs its format. If an end is pending, the
    // format is already recorded, and no further block is opened for it.
    if (!m_blockPending && !m_table)
        EndBlock(para);
    FlushSegment();
}

ReadResult ReadRtfIntoDocument(std::string_view rtf, QTextDocument& doc) {
    if (rtf.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        // An empty note is not an error.
        doc.setPlainText(QString::fromUtf8(rtf.data(), static_cast<qsizetype>(rtf.size())));
        return {};
    }
    if (!LooksLikeRtf(rtf)) {
        doc.setPlainText(QString::fromUtf8(rtf.data(), static_cast<qsizetype>(rtf.size())));
        return {false, false, "The text is not RTF; it is shown as plain text."};
    }
    const bool undo = doc.isUndoRedoEnabled();
    // Loading is not a step to undo, and without a history Qt need not record every insertion. The
    // caller's setting is put back below, after the edit block has ended.
    doc.setUndoRedoEnabled(false);
    doc.clear();
    RtfDocumentBuilder builder(doc);
    RtfParser parser(rtf, builder);
    // Parser and builder need each other, so the parser is handed over after both exist. Without
    // it, QtFormat would set no fonts or colours.
    builder.SetParser(parser);
    {
        QTextCursor batch(&doc);
        // One edit block around the parse makes Qt report a single change at the end instead of
        // one for each insertion.
        batch.beginEditBlock();
        parser.Parse();
        batch.endEditBlock();
    }
    doc.setUndoRedoEnabled(undo);
    // Problems do not undo the read: what was parsed stays in the document, and the result
    // describes what went wrong.
    if (parser.Problems().Any())
        return {false, parser.Problems().tooDeep, DescribeProblems(parser.Problems())};
    return {};
}

}  // namespace rtf
