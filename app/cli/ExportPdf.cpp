// jotlet-draw: the PDF handout of export --format pdf, printed through Qt's
// PDF printing engine: for each page its picture with the numbered markers
// of the HTML report, then the notes of its shapes, laid out by the rich-text
// engine with their formatting and pictures, over as many sheets as they take.

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "ExportOutput.h"
#include "ReportPages.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"
#include "host/render/PagePainter.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/PictureImage.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfReader.h"

namespace cli {

namespace {

constexpr int kDpi = 300;
// A line that starts or ends right at a sheet's edge is drawn on one sheet only.
constexpr double kSheetEdge = 0.5;

// A picture without pixels on the handout: a light frame of its size with a
// short label, drawn at the handout's resolution up to kMaxPlaceholderPixels
// a side (the layout scales it to the size shown).
constexpr int kMaxPlaceholderPixels = 2048;

QImage LabelledPlaceholder(QSizeF shown) {
    const double scale =
        std::min({double{kDpi} / 96, kMaxPlaceholderPixels / std::max(shown.width(), 1.0),
                  kMaxPlaceholderPixels / std::max(shown.height(), 1.0)});
    const QSize pixels(std::max(1, static_cast<int>(shown.width() * scale)),
                       std::max(1, static_cast<int>(shown.height() * scale)));
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), std::max(1.0, scale)));
    painter.drawRect(QRectF(0, 0, pixels.width() - 1, pixels.height() - 1));
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(9 * scale)));
    painter.setFont(font);
    painter.setPen(QColor(0x66, 0x66, 0x66));
    painter.drawText(QRect(QPoint(0, 0), pixels), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("picture not shown"));
    return image;
}

// The size `format` is shown at, made no wider than `width` (keeping its
// proportions); `image` gives the size when the format does not.
QSizeF FittedSize(const QTextImageFormat& format, const QImage& image, double width) {
    QSizeF size(format.width(), format.height());
    if (size.width() <= 0 || size.height() <= 0) {
        size = QSizeF(image.size());
    }
    if (size.width() > width && width > 0) {
        size = QSizeF(width, size.height() * width / size.width());
    }
    return size;
}

// Gives the pictures of `note` names of their own (`prefix` before each), so
// that the pictures of several notes can share one document, adds them to
// `target`'s resources, and shows each at most `width` wide (pixels of a 96
// dpi device).
void MovePictures(QTextDocument& note, QTextDocument& target, const QString& prefix, double width) {
    for (QTextBlock block = note.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) {
                continue;
            }
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString name = prefix + format.name();
            const QImage image = rtf::DocumentImage(note, format.name());
            const QSizeF size = FittedSize(format, image, width);
            format.setWidth(size.width());
            format.setHeight(size.height());
            if (format.property(rtf::PlaceholderProperty).toBool() || image.isNull()) {
                target.addResource(QTextDocument::ImageResource, QUrl(name),
                                   LabelledPlaceholder(size));
            } else {
                target.addResource(
                    QTextDocument::ImageResource, QUrl(name),
                    note.resource(QTextDocument::ImageResource, QUrl(format.name())));
            }
            format.setName(name);
            QTextCursor cursor(&note);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

// The notes of one page as one document, its pictures at most `width` wide
// (pixels of a 96 dpi device).
void BuildNotes(const ReportPage& page, double width, QTextDocument& doc) {
    doc.setUndoRedoEnabled(false);  // built once, never edited
    QFont body = doc.defaultFont();
    body.setPointSizeF(11);  // plain notes; RTF notes bring their own sizes
    doc.setDefaultFont(body);
    QTextCursor cursor(&doc);
    // One edit: the document sorts out its frames (the notes' tables) once,
    // not after every note.
    cursor.beginEditBlock();
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(13);
    QTextCharFormat noteHeading;
    noteHeading.setFontWeight(QFont::Bold);
    QTextBlockFormat headingBlock;
    headingBlock.setTopMargin(12);
    headingBlock.setBottomMargin(4);
    int pictures = 0;
    bool first = true;
    auto newBlock = [&](const QTextBlockFormat& format, const QTextCharFormat& chars) {
        if (!first) {
            cursor.insertBlock(format, chars);
        } else {
            cursor.setBlockFormat(format);
            cursor.setCharFormat(chars);
            first = false;
        }
    };
    QTextCharFormat pageHeading = heading;
    pageHeading.setFontPointSize(16);
    newBlock(QTextBlockFormat(), pageHeading);
    cursor.insertText(QStringLiteral("Notes of %1").arg(QString::fromStdString(page.page->Name())));
    for (const ReportShape& s : page.shapes) {
        newBlock(headingBlock, heading);
        cursor.insertText(QString::number(s.marker) + QStringLiteral("  ") +
                          QString::fromStdString(ShapeTitle(*s.shape)));
        for (std::size_t n = 0; n < s.stored.size(); ++n) {
            if (s.stored[n].empty()) {
                continue;
            }
            newBlock(QTextBlockFormat(), noteHeading);
            cursor.insertText(QStringLiteral("Note %1").arg(n + 1));
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            if (rtf::LooksLikeRtf(s.stored[n])) {
                QTextDocument note;
                rtf::ReadRtfIntoDocument(s.stored[n], note);
                MovePictures(note, doc, QStringLiteral("n%1-").arg(++pictures), width);
                cursor.insertFragment(QTextDocumentFragment(&note));
            } else {
                cursor.insertText(QString::fromStdString(s.stored[n]));
            }
        }
    }
    cursor.endEditBlock();
}

// Hands what the PDF writer writes on to the report's output as it comes.
// The writer is the toolkit's, which takes no exception: a failed write is
// kept, later writes are refused, and Check() says why once painting is done.
class OutputDevice final : public QIODevice {
  public:
    explicit OutputDevice(ReportOutput& out) : m_out(out) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    bool Failed() const { return !m_failure.empty(); }
    void Check() const {
        if (Failed()) {
            throw Failure(m_failure);
        }
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (Failed()) {
            return -1;
        }
        try {
            m_out.Write(std::string_view(data, static_cast<std::size_t>(size)));
        } catch (const std::exception& e) {
            m_failure = e.what();
            return -1;
        }
        return size;
    }

  private:
    ReportOutput& m_out;
    std::string m_failure;
};

class Handout {
  public:
    Handout(QPdfWriter& writer, ReportProgress& progress)
        : m_writer(writer), m_progress(progress) {}

    bool Begin() {
        if (!m_painter.begin(&m_writer)) {
            return false;
        }
        m_area = QRectF(QPointF(0, 0), QSizeF(m_writer.width(), m_writer.height()));
        return true;
    }
    void End() { m_painter.end(); }
    // The width of a sheet's text, in pixels of a 96 dpi device (the unit of
    // the notes' picture sizes).
    double TextWidth() const { return m_area.width() * 96 / kDpi; }

    void Picture(std::size_t index, const ReportPage& page) {
        m_page = index;
        NewSheet();
        QFont title;
        title.setPointSizeF(16);
        title.setBold(true);
        m_painter.setFont(title);
        const QRectF titleBox(m_area.left(), m_area.top(), m_area.width(),
                              m_painter.fontMetrics().height() * 1.5);
        m_painter.setPen(Qt::black);
        m_painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop,
                           QString::fromStdString(page.page->Name()));
        const QRectF room(m_area.left(), titleBox.bottom(), m_area.width(),
                          m_area.bottom() - titleBox.bottom());
        const QSizeF size = page.scene.size;
        if (size.width() <= 0 || size.height() <= 0) {
            return;
        }
        const double perInch = std::min(room.width() / size.width(), room.height() / size.height());
        const QRectF picture(room.left(), room.top(), size.width() * perInch,
                             size.height() * perInch);
        m_painter.save();
        m_painter.setClipRect(picture);
        render::PaintPage(m_painter, page.scene,
                          render::PageToDevice(size, perInch, picture.topLeft()));
        m_painter.restore();
        m_painter.setPen(QPen(Qt::gray, 0));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(picture);
        Markers(page, picture);
    }

    // Lays out and draws `doc` over as many sheets as it takes. The rich-text
    // engine lays a document out a piece at a time as it is drawn, and shapes
    // a paragraph's text again for each drawing unless its glyphs are kept:
    // they are kept from the paragraph's layout to the last sheet it is drawn
    // on, and let go then, so that a long page of notes holds the glyphs of
    // about one sheet, and its text is shaped once.
    void Notes(QTextDocument& doc) {
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            block.layout()->setCacheEnabled(true);
        }
        QAbstractTextDocumentLayout& layout = *doc.documentLayout();
        layout.setPaintDevice(&m_writer);
        doc.setDocumentMargin(0);
        doc.setPageSize(m_area.size());
        const double height = m_area.height();
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        QTextBlock kept = doc.begin();  // the first paragraph whose glyphs may be kept
        int sheets = 0;
        for (int sheet = 0; sheets == 0 || sheet < sheets; ++sheet) {
            NewSheet();
            m_painter.save();
            m_painter.translate(m_area.left(), m_area.top() - sheet * height);
            const QRectF clip(0, sheet * height, m_area.width(), height);
            m_painter.setClipRect(clip);
            context.clip = clip.adjusted(0, kSheetEdge, 0, -kSheetEdge);
            layout.draw(&m_painter, context);
            m_painter.restore();
            // The paragraphs that the next sheet does not reach.
            const double nextTop = (sheet + 1) * height + kSheetEdge;
            for (; kept.isValid() && layout.blockBoundingRect(kept).bottom() < nextTop;
                 kept = kept.next()) {
                LetGo(*kept.layout());
            }
            if (!kept.isValid() && sheets == 0) {
                sheets = std::max(doc.pageCount(), 1);
            }
        }
        for (; kept.isValid(); kept = kept.next()) {
            LetGo(*kept.layout());
        }
    }

  private:
    // Frees the glyphs `paragraph` keeps: the engine lets them go at the end
    // of a drawing when they are not to be kept, and this drawing draws
    // nothing.
    void LetGo(QTextLayout& paragraph) {
        paragraph.setCacheEnabled(false);
        paragraph.draw(&m_painter, QPointF(0, 0), {}, QRectF(0, -1e9, 1, 1));
    }

    void NewSheet() {
        if (m_sheets++ > 0) {
            m_writer.newPage();
        }
        m_progress.Show(m_page, "sheet", static_cast<std::size_t>(m_sheets));
    }

    void Markers(const ReportPage& page, const QRectF& picture) {
        const double radius = kDpi * 0.08;  // about 12 points across
        QFont font;
        font.setPointSizeF(7);
        font.setBold(true);
        m_painter.setFont(font);
        for (const ReportShape& s : page.shapes) {
            if (!s.placed) {
                continue;
            }
            const QPointF at(picture.left() + s.at.x() * picture.width(),
                             picture.top() + s.at.y() * picture.height());
            const QRectF disc(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(QColor(0xc6, 0x28, 0x28));
            m_painter.drawEllipse(disc);
            m_painter.setPen(Qt::white);
            m_painter.drawText(disc, Qt::AlignCenter, QString::number(s.marker));
        }
    }

    QPdfWriter& m_writer;
    ReportProgress& m_progress;
    std::size_t m_page = 0;
    QPainter m_painter;
    QRectF m_area;
    int m_sheets = 0;
};

}  // namespace

void WritePdfHandout(ReportPages& pages, const std::string& title, ReportOutput& out) {
    OutputDevice device(out);
    QPdfWriter writer(&device);
    writer.setTitle(QStringLiteral("Notes of %1").arg(QString::fromStdString(title)));
    writer.setCreator(QStringLiteral("jotlet"));
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    ReportProgress progress("handout", pages.Count());
    Handout handout(writer, progress);
    if (!handout.Begin()) {
        throw Failure("the PDF handout could not be started");
    }
    for (std::size_t i = 0; i < pages.Count() && !device.Failed(); ++i) {
        ReportPage page = pages.Collect(i);
        handout.Picture(i, page);
        if (!page.shapes.empty()) {
            QTextDocument notes;
            BuildNotes(page, handout.TextWidth(), notes);
            page = ReportPage();  // the notes' document holds what is left to print
            handout.Notes(notes);
        }
    }
    handout.End();
    device.Check();
}

}  // namespace cli
