#pragma once

#include <QImage>
#include <QSizeF>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFormat>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rtf/core/RtfParser.h"

class QTextDocument;
class QTextList;
class QTextTable;

namespace rtf {

// Draws a metafile picture (PictureKind::Wmf or Emf, the bytes of the
// \pict data) into an image of the given size; a null image when it cannot.
using MetafileDecoder = QImage (*)(PictureKind kind, std::string_view data, QSize pixels);

// Sets the drawer of metafile pictures (none, the default, shows them as
// placeholders) for the readers of this copy of the library: the notes
// editor sets it for the documents it reads.
void SetMetafileDecoder(MetafileDecoder decoder);

// Pixels of a picture decoded from its RTF data: PNG and JPEG as they are,
// \dibitmap given a BMP file header, \wbitmap given a full bitmap header,
// metafiles through the MetafileDecoder at twice their display size. A null
// image when the data is not a picture that can be decoded or its pixels
// would take more than limitMb megabytes.
QImage DecodePicture(const Picture& picture, int limitMb = 128);

// The size a picture is shown at, in pixels of a 96 dpi device: its goal
// size (or natural size) times its scale, each side kept within 1..16000.
QSizeF PictureDisplaySize(const Picture& picture, const QImage& decoded);

// A grey frame with a cross, of the given size (drawn at most 1024 pixels a
// side; the text layout scales it), standing for a picture without pixels.
QImage PlaceholderImage(QSizeF size);

// Fills a QTextDocument from the events of RtfParser. Used by
// ReadRtfIntoDocument; the document is appended to at its end.
class RtfDocumentBuilder final : public RtfSink {
  public:
    explicit RtfDocumentBuilder(QTextDocument& doc);

    // The parser the events come from, for its font and colour tables.
    void SetParser(const RtfParser& parser) { m_parser = &parser; }

    void Text(std::string_view utf8, const CharFormat& chr, const ParaFormat& para) override;
    void ParagraphEnd(const ParaFormat& para) override;
    void LineBreak(const CharFormat& chr, const ParaFormat& para) override;
    void CellEnd(const ParaFormat& para, bool nested) override;
    void RowEnd(const ParaFormat& para, bool nested) override;
    void PictureFound(const Picture& picture, const CharFormat& chr,
                      const ParaFormat& para) override;
    void DocumentEnd(const ParaFormat& para) override;

  private:
    // A table's events are kept until it ends and then given again, into a
    // table made with all its rows and columns at once: QTextTable rebuilds
    // its grid of cells on every row it gains, so one row at a time would
    // take time growing with the square of the rows.
    struct TableEvent {
        enum class Kind { Text, ParagraphEnd, LineBreak, CellEnd, RowEnd, Picture } kind;
        std::string text;
        CharFormat chr;
        ParaFormat para;
        bool nested = false;
        std::shared_ptr<const Picture> picture = nullptr;
    };
    bool Deferred(const ParaFormat& para, bool mayEndTable = true);
    void Defer(TableEvent event);
    void WalkTable(const ParaFormat& para);
    void InsertDeferredTable();
    void EnsureBlock(const ParaFormat& para);
    void Append(QStringView text, const QTextCharFormat& format, const ParaFormat& para);
    void EndBlock(const std::optional<ParaFormat>& para);
    void FlushSegment();
    void EndTable();
    void MarkPadding(int row, int column);
    void ApplyBlockFormat(const ParaFormat& para);
    const QTextCharFormat& QtFormat(const CharFormat& chr);

    QTextDocument& m_doc;
    QTextCursor m_cursor;
    const RtfParser* m_parser = nullptr;
    bool m_blockPending = false;  // a paragraph ended; the next content opens a block

    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
    bool m_cellPending = false;  // a cell ended; the next content goes to the next cell
    bool m_rowEnded = false;
    int m_cellTabEnd = -1;  // where the tab after a nested table's cell ends

    // The table being kept (Deferred), and where in it the events so far
    // have got to: the same walk as EnsureBlock's, to count its rows and
    // columns.
    bool m_deferring = false;
    bool m_replaying = false;
    std::vector<TableEvent> m_tableEvents;
    struct {
        bool started, rowEnded, cellPending;
        int row, column, columns;
    } m_walk{};
    int m_plannedRows = 1;
    int m_plannedColumns = 1;

    std::map<std::pair<int, int>, QTextList*> m_lists;  // (\ls number, level) -> list
    QTextList* m_legacyList = nullptr;                  // the running \pn list
    ListStyle m_legacyStyle = ListStyle::None;
    int m_legacyLevel = 0;
    std::map<std::pair<int, int>, QTextList*> m_lastLegacy;  // (style, level) -> last \pn list

    struct CharFormatHash {
        std::size_t operator()(const CharFormat& c) const noexcept;
    };
    // Qt formats by RTF format; cleared when a document holds more.
    static constexpr std::size_t kMaxCachedFormats = 4096;
    std::unordered_map<CharFormat, QTextCharFormat, CharFormatHash> m_formats;
    CharFormat m_lastChr;
    const QTextCharFormat* m_lastQtFormat = nullptr;
    // Content outside tables read but not yet inserted (FlushSegment): its
    // text, its runs of one format, and the format of each block it ends
    // (none: that of the block before).
    struct Run {
        int start;
        int length;
        const QTextCharFormat* format;
    };
    QString m_segText;
    std::vector<Run> m_segRuns;
    std::vector<std::optional<ParaFormat>> m_segParas;
    std::deque<QTextImageFormat> m_segImages;
    int m_segTabEnd = -1;  // where the tab after a nested table's cell ends
    std::map<std::array<int, 7>, QTextBlockFormat> m_blockFormats;
    int m_pictures = 0;
    std::int64_t m_decodedBytes = 0;
};

}  // namespace rtf
