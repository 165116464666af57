/*
 * Turns a QTextDocument into one RTF string, and can also wrap the bytes of a single picture in a
 * small RTF document. The body is produced first, by a walk through frames, tables, blocks and
 * fragments, while the fonts and colours it meets are collected; the header tables are then built
 * from these and put in front. The walk remembers the character and paragraph state last written
 * and emits control words for the differences, so output must be produced in reading order. A
 * shared flag records that a control word was just written, so that following text gets a
 * delimiting space where it needs one.
 */
#include "rtf/qt/RtfWriter.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/Hex.h"
#include "rtf/core/CodePage.h"
#include "rtf/core/SevenBitRtf.h"
#include "rtf/qt/PictureImage.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfWriterCodePage.h"

namespace rtf {
namespace {

// Qt text layouts measure in pixels of a 96 dpi device; RTF in twips.
constexpr double kTwipsPerPixel = 1440.0 / 96.0;
// Hundredths of a millimetre, 2540 to the inch, for \picw and \pich; the goal sizes of the same
// picture are in twips.
constexpr double kHimetricPerPixel = 2540.0 / 96.0;
// The text width of a letter page with one-inch margins, for tables whose
// columns have no fixed width.
constexpr int kTableWidthTwips = 9360;
constexpr int kListIndentTwips = 720;
constexpr int kListHangTwips = 360;
// A WMF file may start with a placeable header, which RTF does not store.
constexpr std::size_t kPlaceableWmfHeaderBytes = 22;

// Qt keeps these characters in the document's own text: one stands where an image is, others break
// lines or bound frames and table cells. AppendText turns them into control words or drops them.
constexpr char16_t kObjectReplacement = 0xFFFC;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kBeginningOfFrame = 0xFDD0;
constexpr char16_t kEndOfFrame = 0xFDD1;

// Rounds to the nearest twip, halves away from zero: 10 pixels give 150, 10.5 pixels give 158.
int Twips(double pixels) {
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

// "{\pict<blip>\picwN\pichN\picwgoalN\pichgoalN<hex>}"; the hex starts with
// a line break, which ends the last control word.
void AppendPictureGroup(std::string& out, std::string_view blip, long long width, long long height,
                        long long goalWidth, long long goalHeight, std::string_view hex) {
    // The numbers are written as given, so the caller converts the units. No space is needed
    // between the words, as each backslash ends the word before it.
    out += "{\\pict";
    out += blip;
    out += "\\picw" + std::to_string(width);
    out += "\\pich" + std::to_string(height);
    out += "\\picwgoal" + std::to_string(goalWidth);
    out += "\\pichgoal" + std::to_string(goalHeight);
    out += hex;
    out += '}';
}

bool IsSymbolFont(const QString& family) {
    return IsSymbolFontFamily(family.toStdString());
}

// The family classes of the font table, as RTF names them.
enum class FontClass { Nil, Roman, Swiss, Modern, Script, Decor, Tech };

// The switch has no default label, so a compiler can warn when a new class has no word here. Nil
// leaves the switch for the return at the end.
const char* ClassWord(FontClass c) {
    switch (c) {
        case FontClass::Roman:
            return "\\froman";
        case FontClass::Swiss:
            return "\\fswiss";
        case FontClass::Modern:
            return "\\fmodern";
        case FontClass::Script:
            return "\\fscript";
        case FontClass::Decor:
            return "\\fdecor";
        case FontClass::Tech:
            return "\\ftech";
        case FontClass::Nil:
            break;
    }
    return "\\fnil";
}

// Nil means that the hint says nothing of use, and FontIndexOf then goes on to judge by the name.
FontClass ClassOfHint(QFont::StyleHint hint) {
    switch (hint) {
        case QFont::Serif:
            return FontClass::Roman;
        case QFont::SansSerif:
            return FontClass::Swiss;
        case QFont::Monospace:
        case QFont::TypeWriter:
            return FontClass::Modern;
        case QFont::Cursive:
            return FontClass::Script;
        case QFont::Decorative:
            return FontClass::Decor;
        default:
            return FontClass::Nil;
    }
}

// Names that stand for a kind of font rather than one (Qt's and
// fontconfig's), and the class each asks for: no reader elsewhere has a font
// of that name.
bool IsGenericFamily(const QString& family, FontClass& kind) {
    // The whole name must match, whatever its case: "Sans" is generic, "Noto Sans" is a real
    // family. The class is stored in kind just on a match, so the caller's initial value survives
    // otherwise.
    static const std::pair<const char*, FontClass> kGeneric[] = {
        {"Sans Serif", FontClass::Swiss}, {"sans-serif", FontClass::Swiss},
        {"Sans", FontClass::Swiss},       {"SansSerif", FontClass::Swiss},
        {"system-ui", FontClass::Swiss},  {"Serif", FontClass::Roman},
        {"Monospace", FontClass::Modern}, {"Mono", FontClass::Modern},
        {"cursive", FontClass::Script},   {"fantasy", FontClass::Decor}};
    for (const auto& [name, c] : kGeneric) {
        if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            kind = c;
            return true;
        }
    }
    return false;
}

// The class of a family known only by its name: fixed pitch, or what its
// name says, or the common Windows and Linux families.
FontClass ClassOfFamily(const QString& family) {
    // The order of the tests decides names that fit several classes, so keep it when adding
    // families. "DejaVu Sans Mono" is Modern because Mono is asked before Sans, "MS Sans Serif" is
    // Swiss because Sans comes before Serif, and "Century Gothic" is Swiss because Gothic comes
    // before Century.
    if (IsSymbolFont(family)) {
        return FontClass::Tech;
    }
    const auto has = [&](const char* part) {
        return family.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    // The font database can answer for fonts present on this machine; the name parts also catch
    // fixed-pitch families that are not installed here.
    if (QFontDatabase::isFixedPitch(family) || has("Mono") || has("Courier") || has("Consol") ||
        has("Typewriter")) {
        return FontClass::Modern;
    }
    if (has("Sans") || has("Arial") || has("Helvetica") || has("Calibri") || has("Verdana") ||
        has("Tahoma") || has("Segoe") || has("Trebuchet") || has("Carlito") || has("Arimo") ||
        has("Gothic") || has("Futura") || has("Franklin") || has("Ubuntu") || has("Cantarell")) {
        return FontClass::Swiss;
    }
    if (has("Serif") || has("Times") || has("Georgia") || has("Cambria") || has("Garamond") ||
        has("Palatino") || has("Book Antiqua") || has("Bookman") || has("Century") ||
        has("Tinos") || has("Caladea") || has("Mincho")) {
        return FontClass::Roman;
    }
    if (has("Script") || has("Comic")) {
        return FontClass::Script;
    }
    return FontClass::Nil;
}

// The character formatting in force at some point of the output. The defaults are what a reader
// assumes at the start, so plain text needs no words for them; colour and highlight are indexes
// into the colour table.
struct CharState {
    int font = -1;        // -1: not written yet, so the first run always names its font
    int halfPoints = -1;  // likewise for the size
    int color = 0;        // 0: automatic
    int highlight = 0;    // 0: none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;  // 0 baseline, 1 superscript, 2 subscript
};

// The paragraph formatting last written, with lengths in twips. Two equal states mean that the
// next paragraph can go without a new \pard.
struct ParaState {
    int align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    int li = 0;
    int ri = 0;
    int fi = 0;
    int sb = 0;
    int sa = 0;
    bool inTable = false;
    // Paragraphs of one list, or of adjacent bullet lists that look the same
    // (a reader joins those into one), share one list definition.
    std::uintptr_t listKey = 0;
    // Left out of the comparison on purpose: two bullet lists that look the same have different
    // pointers but equal keys, and must count as equal.
    const QTextList* list = nullptr;

    bool operator==(const ParaState& other) const {
        return align == other.align && li == other.li && ri == other.ri && fi == other.fi &&
               sb == other.sb && sa == other.sa && inTable == other.inTable &&
               listKey == other.listKey;
    }
};

// Meant for one call of Write: the output, the tables and the remembered state are not reset
// afterwards. The document is held by reference and must outlive the object.
class Writer {
  public:
    explicit Writer(const QTextDocument& doc) : m_doc(doc) {
        const QFont font = doc.defaultFont();
        m_defaultFamily = font.family();
        m_defaultHint = font.styleHint();
        // A font set in pixels has no point size, so it is converted at 72 points to 96 pixels: 16
        // pixels give 12 points.
        m_defaultPoints = font.pointSizeF() > 0  ? font.pointSizeF()
                          : font.pixelSize() > 0 ? font.pixelSize() * 0.75
                                                 : 12.0;
    }

    std::string Write() {
        // An estimate of two bytes per character plus room for control words, which saves
        // regrowing the string; the output may still become longer.
        m_out.reserve(static_cast<std::size_t>(m_doc.characterCount()) * 2 + 256);
        // \deff0 is the font of the first text, so that list symbols and
        // header tables never take font 0.
        const QTextBlock first = m_doc.begin();
        // The block's own format stands in when the first block has no text fragment, for instance
        // when it is empty or holds just a picture.
        QTextCharFormat firstFormat = first.charFormat();
        for (QTextBlock::iterator it = first.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid() && !it.fragment().charFormat().isImageFormat()) {
                firstFormat = it.fragment().charFormat();
                break;
            }
        }
        // Called for its side effect: the first family registered gets index 0, which the numbered
        // list labels and definitions use as well as \deff0. It must therefore run before
        // WriteFrame.
        FontIndexOf(firstFormat);
        WriteFrame(m_doc.rootFrame());

        std::string head;
        head.reserve(256 + m_fonts.size() * 32 + m_colors.size() * 24 + m_out.size() + 2);
        head += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
        for (std::size_t i = 0; i < m_fonts.size(); ++i) {
            const Font& font = m_fonts[i];
            head += "{\\f";
            head += std::to_string(i);
            head += ClassWord(font.kind);
            head += "\\fcharset";
            head += std::to_string(font.charset);
            head += ' ';
            if (font.charset == 0 || font.charset == 2) {
                AppendPlain(head, font.family);
            } else {
                AppendBytes(head, font.encodedName);
            }
            head += ";}";
        }
        head += "}\n";
        if (!m_colors.empty()) {
            // The lone semicolon is entry 0, the automatic colour. The first stored colour is thus
            // entry 1, which is the number ColorIndex gives it.
            head += "{\\colortbl ;";
            for (QRgb rgb : m_colors) {
                head += "\\red" + std::to_string(qRed(rgb)) + "\\green" +
                        std::to_string(qGreen(rgb)) + "\\blue" + std::to_string(qBlue(rgb)) + ";";
            }
            head += "}\n";
        }
        head += "\\viewkind4\\uc1";
        // No space is needed in between: the body begins with a control word, as the first
        // paragraph writes \pard and a table row starts with \trowd.
        head += m_out;
        head += "}";
        return head;
    }

  private:
    // --- tables of the header ---

    // The entry of the family a format's text is drawn with: a generic
    // family (the editor's default "Sans Serif") is written as the family it
    // stands for here, with its class, so readers elsewhere get a font that
    // exists or one of the same kind.
    int FontIndexOf(const QTextCharFormat& f) {
        // Just the first family of the list counts. A format without one takes the document's
        // default family together with that font's style hint.
        const QStringList families = f.fontFamilies().toStringList();
        const bool own = !families.isEmpty() && !families.front().isEmpty();
        const QString name = own ? families.front() : m_defaultFamily;
        const QFont::StyleHint hint =
            own ? (f.hasProperty(QTextFormat::FontStyleHint) ? f.fontStyleHint() : QFont::AnyStyle)
                : m_defaultHint;
        // The cache is keyed by name alone, so the first format met with a name settles the family
        // and class for later ones, and the font lookup runs once per name.
        auto known = m_drawnFamily.constFind(name);
        if (known == m_drawnFamily.constEnd()) {
            FontClass kind = ClassOfHint(hint);
            QString drawn = name;
            FontClass generic = FontClass::Nil;
            if (name.isEmpty() || IsGenericFamily(name, generic)) {
                // QFontInfo tells which installed family Qt really picks for the request. A
                // format's own hint guides it first, then the hint of the generic name:
                // "Monospace" without a hint asks for QFont::Monospace.
                QFont font(name);
                font.setStyleHint(hint != QFont::AnyStyle ? hint : HintOfClass(generic));
                drawn = QFontInfo(font).family();
                // The class comes from the style hint if that says something, then from the
                // generic name, and last from the name of the resolved family.
                if (kind == FontClass::Nil)
                    kind = generic;
            }
            if (kind == FontClass::Nil)
                kind = ClassOfFamily(drawn);
            known = m_drawnFamily.insert(name, {drawn, kind});
        }
        return FontIndex(known->first, known->second);
    }

    // The way back from ClassOfHint, to steer the lookup of a generic name. Classes without a hint
    // of their own, such as Nil for an empty name, ask for a sans serif font.
    static QFont::StyleHint HintOfClass(FontClass c) {
        switch (c) {
            case FontClass::Roman:
                return QFont::Serif;
            case FontClass::Modern:
                return QFont::Monospace;
            case FontClass::Script:
                return QFont::Cursive;
            case FontClass::Decor:
                return QFont::Decorative;
            default:
                return QFont::SansSerif;
        }
    }

    // The index is the position in m_fonts, and so the N of \fN. A family already present keeps
    // the class it was first registered with.
    int FontIndex(const QString& family, FontClass kind) {
        auto it = m_fontIndex.constFind(family);
        if (it != m_fontIndex.constEnd()) {
            return *it;
        }
        const int index = static_cast<int>(m_fonts.size());
        Font font;
        font.family = family;
        font.kind = kind;
        if (IsSymbolFont(family)) {
            font.charset = 2;
        } else {
            // One character outside cp1252 is enough to try another character set for the whole
            // name. If EncodeFontName finds none, charset stays 0 and encodedName stays empty.
            const bool ansi = std::all_of(family.begin(), family.end(), [](QChar c) {
                return UnicodeToCp1252(c.unicode()) >= 0;
            });
            EncodedFontName encoded;
            if (!ansi && EncodeFontName(
                             std::u16string_view(reinterpret_cast<const char16_t*>(family.utf16()),
                                                 static_cast<std::size_t>(family.size())),
                             encoded)) {
                font.charset = encoded.charset;
                font.encodedName = std::move(encoded.bytes);
            }
        }
        m_fonts.push_back(std::move(font));
        m_fontIndex.insert(family, index);
        return index;
    }

    int ColorIndex(const QColor& color) {
        // The alpha is forced to opaque, so transparency cannot split one colour into two entries;
        // the colour table has no place for it.
        const QRgb rgb = color.rgb() | 0xFF000000u;
        auto it = m_colorIndex.constFind(rgb);
        if (it != m_colorIndex.constEnd()) {
            return *it;
        }
        m_colors.push_back(rgb);
        // Taken after the push, so that indexes start at 1 and 0 stays free for "automatic" and
        // "no highlight".
        const int index = static_cast<int>(m_colors.size());
        m_colorIndex.insert(rgb, index);
        return index;
    }

    // --- low-level output ---

    void Word(std::string_view word) {
        // A pending space is not written here, because the backslash of the new word ends the
        // previous one. The space is left to AppendText: "\b" followed by "x" becomes "\b x",
        // while "\b" followed by "\i" stays as it is.
        m_out += word;
        m_needSpace = true;
    }

    // A negative value keeps its minus sign as part of the word, as in \fi-360.
    void Word(std::string_view word, long long value) {
        m_out += word;
        m_out += std::to_string(value);
        m_needSpace = true;
    }

    // Clears the flag whatever the text ends with. When it ends in a control word and plain text
    // may come next, the caller must set m_needSpace again, or the text would run into the word.
    void Raw(std::string_view text) {
        m_out += text;
        m_needSpace = false;
    }

    // Text outside control words, escaped: cp1252 as \'hh, everything else as
    // \uN? per UTF-16 code unit (so a character beyond the BMP gives two).
    // allowBytes false: the current font has a character set of its own, in
    // which \'hh would mean another character, so all non-ASCII text is \uN?.
    static void AppendText(std::string& out, QStringView text, bool& needSpace,
                           bool allowBytes = true) {
        for (QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c >= 0x20 && c < 0x7F) {
                if (c == '\\' || c == '{' || c == '}') {
                    // The backslash of the escape already ends a preceding control word, so no
                    // space is written even if one was pending.
                    out += '\\';
                    out += static_cast<char>(c);
                    needSpace = false;
                    continue;
                }
                // A control word ends at the first character that cannot
                // continue it; only these need a delimiting space.
                if (needSpace &&
                    (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-')) {
                    // A letter or digit would extend the word, a minus could start its number, and
                    // a space would be swallowed as the delimiter. So "\b" followed by " x" gets
                    // two spaces, of which the reader keeps one.
                    out += ' ';
                }
                needSpace = false;
                out += static_cast<char>(c);
                continue;
            }
            switch (c) {
                case '\t':
                    out += "\\tab";
                    needSpace = true;
                    continue;
                case kLineSeparator:
                case kParagraphSeparator:
                    out += "\\line";
                    needSpace = true;
                    continue;
                // These carry no text: pictures are written by WritePicture, and cells by the
                // table's own control words.
                case kObjectReplacement:
                case kBeginningOfFrame:
                case kEndOfFrame:
                    continue;
                default:
                    break;
            }
            if (c < 0x20) {
                continue;  // control characters are no text a reader shows
            }
            const int byte = allowBytes ? UnicodeToCp1252(c) : -1;
            if (byte >= 0) {
                out += "\\'";
                base::AppendHexByte(out, static_cast<unsigned char>(byte));
            } else {
                out += "\\u";
                out += std::to_string(static_cast<std::int16_t>(c));
                out += '?';
            }
            needSpace = false;
        }
    }

    // Text inside a header table (font names), without a pending delimiter.
    static void AppendPlain(std::string& out, const QString& text) {
        bool needSpace = false;
        AppendText(out, text, needSpace);
    }

    // Bytes of a font's own character set: ASCII as it is, the rest as \'hh.
    static void AppendBytes(std::string& out, const std::string& bytes) {
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            // Braces and backslashes are RTF syntax and a semicolon ends the font's name, so they
            // are written as hex. In a double-byte set such as Shift-JIS, the second byte of a
            // character can equal a backslash.
            if (b >= 0x20 && b < 0x7F && b != '\\' && b != '{' && b != '}' && b != ';') {
                out += static_cast<char>(b);
            } else {
                out += "\\'";
                base::AppendHexByte(out, b);
            }
        }
    }

    // Whether text in the current font may use cp1252 bytes.
    bool CurrentFontTakesAnsiBytes() const {
        if (m_char.font < 0 || static_cast<std::size_t>(m_char.font) >= m_fonts.size()) {
            return true;
        }
        const Font& font = m_fonts[static_cast<std::size_t>(m_char.font)];
        // Bytes in the Symbol font are read as the glyphs they show (0xAE an
        // arrow, not "®"): its other characters go as \uN.
        return font.charset == 0 ||
               (font.charset == 2 &&
                font.family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) != 0);
    }

    // --- character formatting ---

    CharState StateOf(const QTextCharFormat& f) {
        // Looking a format up also registers its font and colours, so whatever the body refers to
        // is in the header tables by the time these are written.
        CharState s;
        s.font = FontIndexOf(f);
        const double points = f.fontPointSize() > 0 ? f.fontPointSize() : m_defaultPoints;
        // \fs counts half points: 11.5 points give 23.
        s.halfPoints = static_cast<int>(std::lround(points * 2));
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
            s.color = ColorIndex(f.foreground().color());
        }
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
            s.highlight = ColorIndex(f.background().color());
        }
        // RTF's bold is on or off, so weights from DemiBold up count as bold and lighter ones do
        // not. In the same way the different underline styles below become one plain underline.
        s.bold = f.fontWeight() >= QFont::DemiBold;
        s.italic = f.fontItalic();
        s.underline = f.underlineStyle() != QTextCharFormat::NoUnderline;
        s.strike = f.fontStrikeOut();
        switch (f.verticalAlignment()) {
            case QTextCharFormat::AlignSuperScript:
                s.vertical = 1;
                break;
            case QTextCharFormat::AlignSubScript:
                s.vertical = 2;
                break;
            default:
                break;
        }
        return s;
    }

    void ApplyChar(const QTextCharFormat& f) {
        const CharState s = StateOf(f);
        // Words are written just for what differs from the last run, in a form that also turns a
        // property off: \cf0 returns to the automatic colour and \b0 ends bold.
        if (s.color != m_char.color) {
            Word("\\cf", s.color);
        }
        if (s.highlight != m_char.highlight) {
            Word("\\highlight", s.highlight);
        }
        if (s.bold != m_char.bold) {
            Word(s.bold ? "\\b" : "\\b0");
        }
        if (s.italic != m_char.italic) {
            Word(s.italic ? "\\i" : "\\i0");
        }
        if (s.underline != m_char.underline) {
            Word(s.underline ? "\\ul" : "\\ulnone");
        }
        if (s.strike != m_char.strike) {
            Word(s.strike ? "\\strike" : "\\strike0");
        }
        if (s.vertical != m_char.vertical) {
            Word(s.vertical == 1 ? "\\super" : s.vertical == 2 ? "\\sub" : "\\nosupersub");
        }
        if (s.font != m_char.font) {
            Word("\\f", s.font);
        }
        if (s.halfPoints != m_char.halfPoints) {
            Word("\\fs", s.halfPoints);
        }
        // From here on m_char must match what a reader has in force. A character word written
        // elsewhere has to stay inside a group, as the \f of a list label does, since the closing
        // brace restores the state before it.
        m_char = s;
    }

    // --- paragraphs ---

    static int AlignmentOf(const QTextBlockFormat& f) {
        // The result is an index into kAlign in BeginParagraph, so both must change together. The
        // mask removes the vertical flags, and anything not recognised counts as left.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignJustify) {
            return 3;
        }
        if (a & Qt::AlignHCenter) {
            return 2;
        }
        if (a & (Qt::AlignRight | Qt::AlignTrailing)) {
            return 1;
        }
        return 0;
    }

    // Writes what must stand before a paragraph's text: its properties if they changed, then its
    // list label. WriteBlockContent calls it ahead of the first character word or text.
    void BeginParagraph(const QTextBlock& block, bool inTable) {
        const QTextBlockFormat f = block.blockFormat();
        ParaState p;
        p.align = AlignmentOf(f);
        p.li = Twips(f.leftMargin());
        p.ri = Twips(f.rightMargin());
        p.fi = Twips(f.textIndent());
        p.list = block.textList();
        p.listKey = ListKey(p.list);
        if (p.list) {
            // The list's own indent, as RichEdit places a list: text half an
            // inch in per level, the marker hanging a quarter inch before it.
            p.li += kListIndentTwips * std::max(p.list->format().indent(), 1);
            // With no margins of its own, a list of indent 2 gets \li1440 and \fi-360, so its
            // marker starts at 1080 twips. An indent of 0 is placed like level one.
            p.fi -= kListHangTwips;
        }
        p.sb = Twips(f.topMargin());
        p.sa = Twips(f.bottomMargin());
        p.inTable = inTable;

        // Paragraph properties carry over \par, so an unchanged state writes nothing. On a change,
        // \pard puts them back to their defaults, which is why just the non-zero values follow and
        // \intbl and the list definition are repeated. It does not touch character formatting, so
        // m_char stays valid.
        if (!m_haveParagraph || !(p == m_para)) {
            Word("\\pard");
            if (p.inTable) {
                Word("\\intbl");
            }
            static const char* const kAlign[] = {nullptr, "\\qr", "\\qc", "\\qj"};
            if (p.align != 0) {
                Word(kAlign[p.align]);
            }
            if (p.fi != 0) {
                Word("\\fi", p.fi);
            }
            if (p.li != 0) {
                Word("\\li", p.li);
            }
            if (p.ri != 0) {
                Word("\\ri", p.ri);
            }
            if (p.sb != 0) {
                Word("\\sb", p.sb);
            }
            if (p.sa != 0) {
                Word("\\sa", p.sa);
            }
            if (p.list) {
                WriteListDefinition(*p.list, block);
            }
            m_para = p;
            m_haveParagraph = true;
        }
        // The label goes with each list paragraph, even when the definition was not repeated: it
        // is the ready-made text for readers that do not number lists themselves.
        if (p.list) {
            WriteListLabel(*p.list, block);
        }
    }

    // The key is 0 without a list, and for a bullet list it is built from style and indent: a disc
    // (style -1) at indent 1 gives 1 + 64 + 4 = 69. Such a key is one more than a multiple of 4,
    // so it cannot equal the aligned address used for a numbered list.
    static std::uintptr_t ListKey(const QTextList* list) {
        if (list == nullptr) {
            return 0;
        }
        const QTextListFormat f = list->format();
        if (IsBullet(f.style())) {
            return 1 + static_cast<std::uintptr_t>(-f.style()) * 64 +
                   static_cast<std::uintptr_t>(std::max(f.indent(), 0)) * 4;
        }
        // Numbered lists go by identity: two that stand next to each other and look alike stay
        // separate, and the second gets its own \pnstart.
        return reinterpret_cast<std::uintptr_t>(list);
    }

    static bool IsBullet(QTextListFormat::Style style) {
        return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
               style == QTextListFormat::ListSquare;
    }

    // The list's definition, for a run of its paragraphs from `first` on: a
    // numbered run after other paragraphs starts at its number.
    void WriteListDefinition(const QTextList& list, const QTextBlock& first) {
        const QTextListFormat f = list.format();
        if (IsBullet(f.style())) {
            // Disc, circle and square are written with the same Symbol bullet. Asking for the
            // index here also puts the Symbol font in the font table.
            const int symbol = FontIndex(QStringLiteral("Symbol"), FontClass::Tech);
            // The \* tells a reader that does not know \pn to skip the whole group.
            Raw("{\\*\\pn\\pnlvlblt");
            Word("\\pnf", symbol);
            Word("\\pnindent0");
            Raw("{\\pntxtb\\'b7}}");
            return;
        }
        Raw("{\\*\\pn\\pnlvlbody");
        Word("\\pnf", 0);
        Word("\\pnindent0");
        // itemNumber counts from 0, so a run that resumes at the third item gets \pnstart3. It is
        // -1 for a block that is not in the list, which the lower bound turns into 1.
        Word("\\pnstart", std::max(list.itemNumber(first), 0) + 1);
        switch (f.style()) {
            case QTextListFormat::ListLowerAlpha:
                Word("\\pnlcltr");
                break;
            case QTextListFormat::ListUpperAlpha:
                Word("\\pnucltr");
                break;
            case QTextListFormat::ListLowerRoman:
                Word("\\pnlcrm");
                break;
            case QTextListFormat::ListUpperRoman:
                Word("\\pnucrm");
                break;
            // Decimal lists come here, and so does any style without a word of its own.
            default:
                Word("\\pndec");
                break;
        }
        if (!f.numberPrefix().isEmpty()) {
            Raw("{\\pntxtb");
            // Raw cleared the flag although its text ends in a control word. Without this, a
            // prefix such as "a" would be read as part of \pntxtb.
            m_needSpace = true;
            AppendText(m_out, f.numberPrefix(), m_needSpace);
            Raw("}");
        }
        Raw("{\\pntxta");
        m_needSpace = true;
        // Without a suffix of its own a list's numbers end in ".".
        AppendText(
            m_out,
            f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral("."),
            m_needSpace);
        // Closes both the \pntxta group and the \pn group opened at the start.
        Raw("}}");
    }

    void WriteListLabel(const QTextList& list, const QTextBlock& block) {
        if (IsBullet(list.format().style())) {
            Raw("{\\pntext");
            Word("\\f", FontIndex(QStringLiteral("Symbol"), FontClass::Tech));
            Raw("\\'b7");
            Word("\\tab");
            Raw("}");
            return;
        }
        Raw("{\\pntext");
        Word("\\f", 0);
        // itemText gives the complete label, with the list's prefix and suffix around the number,
        // so nothing is added here but the tab.
        AppendText(m_out, list.itemText(block), m_needSpace);
        Word("\\tab");
        Raw("}");
    }

    // Does not end the paragraph: the caller does, with \par in running text and between the
    // blocks of a cell, or with \cell after the last block.
    void WriteBlockContent(const QTextBlock& block, bool inTable) {
        BeginParagraph(block, inTable);
        // Stays false for a paragraph that holds just pictures, so the format of its mark is then
        // written after them.
        bool any = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat()) {
                // A picture carries no character formatting of its own.
                const QTextImageFormat image = f.toImageFormat();
                const QString text = fragment.text();
                // Equal images side by side can share one fragment, with one replacement character
                // for each, so the picture is written once per character.
                for (QChar c : text) {
                    if (c.unicode() == kObjectReplacement) {
                        WritePicture(image);
                    }
                }
                continue;
            }
            ApplyChar(f);
            // ApplyChar has to come first: whether bytes may be used depends on the font it has
            // just made current.
            AppendText(m_out, fragment.text(), m_needSpace, CurrentFontTakesAnsiBytes());
            any = true;
        }
        if (!any) {
            // A paragraph without text keeps the format of its paragraph mark.
            ApplyChar(block.charFormat());
        }
    }

    // --- pictures ---

    void WritePicture(const QTextImageFormat& f) {
        // The kept RTF goes before any pixels, so that a picture shown as a placeholder is given
        // back as it was read instead of as an image of the placeholder.
        const QByteArray original = f.property(OriginalRtfProperty).toByteArray();
        if (!original.isEmpty()) {
            // As it was, but text a cell can hold, and whole, so that the
            // text after the picture stays text.
            m_out += MakeSevenBitRtf(std::string_view(original.constData(),
                                                      static_cast<std::size_t>(original.size())))
                         .rtf;
            m_needSpace = false;
            return;
        }
        // Encoded pictures are kept by resource name, so one used several times is compressed
        // once. The shown size belongs to each use and is worked out below, outside the cache.
        const QString name = f.name();
        auto cached = m_pictureData.constFind(name);
        if (cached == m_pictureData.constEnd()) {
            const QImage image = DocumentImage(m_doc, name);
            Picture picture;
            // A missing image is cached too, with empty hex, so that its lookup is not repeated.
            if (!image.isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                picture.width = image.width();
                picture.height = image.height();
                AppendHexData(picture.hex, std::string_view(png.constData(),
                                                            static_cast<std::size_t>(png.size())));
            }
            cached = m_pictureData.insert(name, std::move(picture));
        }
        const Picture& picture = *cached;
        if (picture.hex.empty()) {
            return;  // nothing to give back: the resource holds no image
        }
        const double goalWidth = f.width() > 0 ? f.width() : picture.width;
        const double goalHeight = f.height() > 0 ? f.height() : picture.height;
        // A 96 by 48 pixel image without a size of its own gives \picw2540 \pich1270 and
        // \picwgoal1440 \pichgoal720.
        AppendPictureGroup(m_out, "\\pngblip", std::lround(picture.width * kHimetricPerPixel),
                           std::lround(picture.height * kHimetricPerPixel), Twips(goalWidth),
                           Twips(goalHeight), picture.hex);
        m_needSpace = false;
    }

    // --- structure ---

    void WriteFrame(const QTextFrame* frame) {
        // Each step of the iterator is either a child frame or a block. Frames that are not tables
        // have no counterpart in the output: their paragraphs join the ones around them.
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (IsBlockBeforeLeadingTable(frame, it)) {
                continue;
            }
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child)) {
                    WriteTable(*table);
                } else {
                    WriteFrame(child);
                }
                continue;
            }
            const QTextBlock block = it.currentBlock();
            if (block.isValid()) {
                WriteBlockContent(block, false);
                // The line break ends \par and is not text, so no delimiter is left pending for
                // the next paragraph.
                Raw("\\par\n");
            }
        }
    }

    // A document cannot start with a table: an empty block always stands
    // before it, which is no paragraph of the note.
    bool IsBlockBeforeLeadingTable(const QTextFrame* frame, QTextFrame::iterator it) const {
        if (frame != m_doc.rootFrame() || it != frame->begin() || it.currentFrame() != nullptr) {
            return false;
        }
        const QTextBlock block = it.currentBlock();
        // A length of 1 is just the block separator, so the block is empty. The property marks an
        // empty paragraph that the note really has, which must be written.
        if (!block.isValid() || block.length() != 1 ||
            block.blockFormat().boolProperty(EmptyParagraphProperty)) {
            return false;
        }
        // The iterator was passed by value, so stepping on to see whether a table follows does not
        // move the caller's.
        ++it;
        return !it.atEnd() && qobject_cast<QTextTable*>(it.currentFrame()) != nullptr;
    }

    // The cells of row r that are written: up to the last one the document
    // gave the row or that holds something (cells added only to fill a
    // shorter row stay out).
    static int WrittenColumns(const QTextTable& table, int r) {
        // In a row of four where the last two cells are empty padding, two are written. If the
        // fourth has gained text, all four are, because the third is needed to keep it in its
        // column.
        int written = 0;
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // The mark alone is not enough: a padding cell that has since been filled must be
            // written like the others.
            const bool padding = cell.format().boolProperty(PaddingCellProperty) &&
                                 cell.firstPosition() == cell.lastPosition();
            if (!padding) {
                written = c + cell.columnSpan();
            }
        }
        // Keeps at least one cell, so that a row made up of padding alone is still a row with a
        // cell in it.
        return std::max(written, 1);
    }

    // Blocks of a cell, nested frames flattened into paragraphs of the cell.
    void CollectCellBlocks(QTextFrame::iterator it, std::vector<QTextBlock>& blocks) {
        // Blocks are appended in document order, so the caller clears the vector first. A table
        // inside the cell is a frame as well: its cells come out as successive paragraphs and its
        // grid is not kept.
        for (; !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                CollectCellBlocks(child->begin(), blocks);
            } else if (it.currentBlock().isValid()) {
                blocks.push_back(it.currentBlock());
            }
        }
    }

    void WriteTable(const QTextTable& table) {
        const QTextTableFormat format = table.format();
        const int columns = table.columns();
        const QList<QTextLength> constraints = format.columnWidthConstraints();
        // \cellx takes the right edge of a cell and not its width, so the widths are summed up:
        // three columns without constraints end at 3120, 6240 and 9360.
        std::vector<int> edges(static_cast<std::size_t>(columns));
        int edge = 0;
        for (int c = 0; c < columns; ++c) {
            int width = kTableWidthTwips / std::max(columns, 1);
            // Constraints count just when there is one per column. A variable length keeps the
            // equal share, a fixed one is in pixels, and 25 percent becomes 2340 twips.
            if (constraints.size() == columns) {
                const QTextLength& length = constraints[c];
                if (length.type() == QTextLength::FixedLength) {
                    width = Twips(length.rawValue());
                } else if (length.type() == QTextLength::PercentageLength) {
                    width =
                        static_cast<int>(std::lround(length.rawValue() * kTableWidthTwips / 100));
                }
            }
            edge += width;
            edges[static_cast<std::size_t>(c)] = edge;
        }

        std::vector<QTextBlock> blocks;
        for (int r = 0; r < table.rows(); ++r) {
            const int written = WrittenColumns(table, r);
            Raw("\\trowd");
            Word("\\trgaph108");
            for (int c = 0; c < written; ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.column() != c) {
                    continue;  // covered by a cell spanning from the left
                }
                // \clvmgf starts a vertical merge in the cell's top row and \clvmrg continues it
                // in the rows below. They must stand before \cellx, which ends the definition of
                // the cell.
                if (cell.rowSpan() > 1) {
                    Word(cell.row() == r ? "\\clvmgf" : "\\clvmrg");
                }
                // A cell over several columns is written as one wide cell that ends at the edge of
                // its last column: at column 1 with a span of 2 it uses edges[2].
                Word("\\cellx", edges[static_cast<std::size_t>(c + cell.columnSpan() - 1)]);
            }
            // Must skip the same cells as the loop above: the row needs one \cell for each \cellx,
            // or the contents would shift to other columns.
            for (int c = 0; c < written; ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.column() != c) {
                    continue;
                }
                blocks.clear();
                // The content of a vertically merged cell is written in its top row alone; in the
                // rows below, blocks stays empty and just \cell follows.
                if (cell.row() == r) {
                    CollectCellBlocks(cell.begin(), blocks);
                }
                for (std::size_t i = 0; i < blocks.size(); ++i) {
                    WriteBlockContent(blocks[i], true);
                    if (i + 1 < blocks.size()) {
                        Raw("\\par");
                        // The next block may have the same state and start with its text at once;
                        // without the space, "\par" and "Text" would read as one unknown word.
                        m_needSpace = true;
                    }
                }
                // \cell belongs to a paragraph with \intbl. If the last paragraph written was in a
                // table, that still holds; otherwise it is set here, and m_para is made to match
                // so that the next paragraph is compared with what was really written.
                if (blocks.empty() && !(m_haveParagraph && m_para.inTable)) {
                    Word("\\pard");
                    Word("\\intbl");
                    m_para = ParaState{};
                    m_para.inTable = true;
                    m_haveParagraph = true;
                }
                Word("\\cell");
            }
            // m_para is still marked as in a table, so the next row can go on without \pard, while
            // a paragraph after the table differs and writes the \pard that ends \intbl.
            Raw("\\row\n");
        }
    }

    // An image of the document as PNG, with its size in pixels. Empty hex means that the resource
    // held no image.
    struct Picture {
        int width = 0;
        int height = 0;
        std::string hex;
    };

    const QTextDocument& m_doc;
    QString m_defaultFamily;
    QFont::StyleHint m_defaultHint = QFont::AnyStyle;
    // Family names of the document -> the family written and its class.
    QHash<QString, std::pair<QString, FontClass>> m_drawnFamily;
    double m_defaultPoints = 12.0;

    std::string m_out;
    bool m_needSpace = false;
    CharState m_char;
    ParaState m_para;
    // A plain first paragraph equals the default state, so without this flag its \pard would be
    // left out.
    bool m_haveParagraph = false;

    struct Font {
        QString family;
        FontClass kind = FontClass::Nil;
        // 0 for names written as normal text, 2 for symbol fonts, otherwise the set that
        // EncodeFontName chose.
        int charset = 0;
        std::string encodedName;  // in the font's character set, when not 0 or 2
    };
    std::vector<Font> m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QHash<QString, Picture> m_pictureData;
};

}  // namespace

// A new Writer for each call, so no tables or formatting state pass from one document to the next.
std::string WriteRtfFromDocument(const QTextDocument& doc) {
    return Writer(doc).Write();
}

// The natural size is written to \picw and \pich unchanged, so the caller gives it in the unit the
// kind of picture calls for. The result is empty for a kind not listed here or when there is no
// data.
std::string WritePictureRtf(PictureKind kind, std::string_view bytes, QSize natural,
                            QSizeF shownTwips) {
    std::string_view data = bytes;
    const char* blip = nullptr;
    switch (kind) {
        case PictureKind::Png:
            blip = "\\pngblip";
            break;
        case PictureKind::Jpeg:
            blip = "\\jpegblip";
            break;
        case PictureKind::Emf:
            blip = "\\emfblip";
            break;
        case PictureKind::Wmf:
            blip = "\\wmetafile8";
            // The header is recognised by its first four bytes and removed whole; data without it
            // is taken as it is.
            if (data.size() >= kPlaceableWmfHeaderBytes &&
                data.substr(0, 4) == std::string_view("\xD7\xCD\xC6\x9A", 4)) {
                data.remove_prefix(kPlaceableWmfHeaderBytes);
            }
            break;
        default:
            return {};
    }
    // Checked after the header is removed, so a metafile that consists of those 22 bytes alone
    // also gives an empty result.
    if (data.empty()) {
        return {};
    }
    std::string hex;
    AppendHexData(hex, data);
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n";
    AppendPictureGroup(out, blip, natural.width(), natural.height(),
                       std::llround(shownTwips.width()), std::llround(shownTwips.height()), hex);
    out += "\n}";
    return out;
}

}  // namespace rtf
