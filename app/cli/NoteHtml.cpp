/*
 * Turns a rich text document into HTML by walking its frames from the root. FrameHtml writes
 * paragraphs and list items, calls itself for nested frames and hands tables to TableHtml; both
 * append to the one output string and take a block's inline markup from BlockContent. Below that,
 * FragmentHtml renders a run of equally formatted text, and ImageHtml puts the picture's data into
 * the markup, so no picture files are needed beside the page.
 */
#include "NoteHtml.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <cctype>

#include "rtf/qt/RtfFormat.h"

namespace cli {

namespace {

// toStdString gives UTF-8, which FragmentHtml relies on when it searches for the bytes of a line
// separator.
std::string Utf8(const QString& s) {
    return s.toStdString();
}

// The size a picture is shown at, in CSS pixels, as width and height
// attributes; none when the format does not say.
std::string SizeAttributes(const QTextImageFormat& format) {
    // A size counts only when both sides are known. Fractions are cut off: 120.7 by 80.2 becomes
    // 120 and 80.
    if (format.width() <= 0 || format.height() <= 0) {
        return "";
    }
    return " width=\"" + std::to_string(static_cast<int>(format.width())) + "\" height=\"" +
           std::to_string(static_cast<int>(format.height())) + "\"";
}

std::string ImageHtml(const QTextDocument& doc, const QTextImageFormat& format) {
    QImage image;
    // A picture marked as a placeholder skips the lookup, so image stays null and the box below is
    // written. An unset property reads as false.
    if (!format.property(rtf::PlaceholderProperty).toBool()) {
        const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
        image = resource.value<QImage>();
        // The resource may hold an image or the bytes of an encoded one; this second try decodes
        // the bytes. If it fails too, image stays null.
        if (image.isNull()) {
            image.loadFromData(resource.toByteArray());
        }
    }
    if (image.isNull()) {
        // A picture without pixels keeps its place: a framed box of its
        // size, never wider than the text.
        std::string style = "";
        if (format.width() > 0 && format.height() > 0) {
            style = " style=\"width:" + std::to_string(static_cast<int>(format.width())) +
                    "px;height:" + std::to_string(static_cast<int>(format.height())) + "px\"";
        }
        return "<span class=\"missing\"" + style + ">picture not shown</span>";
    }
    QByteArray png;
    // The picture is encoded again as PNG, whatever format it came in, so that it matches the type
    // named in the URL.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "<img alt=\"picture\" src=\"data:image/png;base64," + png.toBase64().toStdString() +
           "\"" + SizeAttributes(format) + ">";
}

std::string FragmentHtml(const QTextDocument& doc, const QTextFragment& fragment) {
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
        std::string images;
        // Neighbouring characters of one format share a fragment, and each character of an image
        // fragment stands for a picture: the same picture twice in a row is one fragment of length
        // 2.
        for (int i = 0; i < fragment.length(); ++i) {
            images += ImageHtml(doc, format.toImageFormat());
        }
        return images;
    }
    QString text = fragment.text();
    // Line separators (U+2028) become <br>, copied piece by piece: one
    // replacement at a time would move the rest of the text each time.
    const std::string escaped = HtmlEscape(Utf8(text));
    std::string html;
    html.reserve(escaped.size());
    for (std::size_t at = 0;;) {
        const std::size_t next = escaped.find("\xE2\x80\xA8", at);
        html.append(escaped, at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos)
            break;
        html += "<br>";
        at = next + 3;
    }
    // Each test wraps what the earlier ones made, so the tags nest properly: bold italic text has
    // strong outside em.
    if (format.fontStrikeOut())
        html = "<s>" + html + "</s>";
    if (format.fontUnderline())
        html = "<u>" + html + "</u>";
    if (format.fontItalic())
        html = "<em>" + html + "</em>";
    if (format.fontWeight() >= QFont::DemiBold)
        html = "<strong>" + html + "</strong>";
    return html;
}

// A block without fragments gives an empty string, by which FrameHtml knows a blank paragraph.
std::string BlockContent(const QTextDocument& doc, const QTextBlock& block) {
    std::string html;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid()) {
            html += FragmentHtml(doc, it.fragment());
        }
    }
    return html;
}

std::string Alignment(const QTextBlock& block) {
    const Qt::Alignment a = block.blockFormat().alignment();
    if (a & Qt::AlignHCenter)
        return " style=\"text-align:center\"";
    if (a & Qt::AlignRight)
        return " style=\"text-align:right\"";
    return "";
}

// Bullets and any style not listed count as unordered. FrameHtml asks once to open a list and
// again to close it, so the answer must be the same both times.
bool Ordered(const QTextList* list) {
    const QTextListFormat::Style style = list->format().style();
    return style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
           style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
           style == QTextListFormat::ListUpperRoman;
}

void FrameHtml(const QTextDocument& doc, QTextFrame* frame, std::string& out);

void TableHtml(const QTextDocument& doc, QTextTable* table, std::string& out) {
    out += "<table>\n";
    for (int r = 0; r < table->rows(); ++r) {
        out += "<tr>";
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A covered position returns the spanning cell, with that cell's own row and column.
            // For a cell at (0, 0) two columns wide, position (0, 1) reports column 0 and is
            // skipped.
            if (cell.row() != r || cell.column() != c) {
                continue;  // covered by a spanning cell
            }
            out += "<td";
            if (cell.rowSpan() > 1)
                out += " rowspan=\"" + std::to_string(cell.rowSpan()) + "\"";
            if (cell.columnSpan() > 1)
                out += " colspan=\"" + std::to_string(cell.columnSpan()) + "\"";
            out += ">";
            std::string inner;
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                if (it.currentBlock().isValid()) {
                    // Breaks go between blocks, not before the first text: blocks "a", "" and "b"
                    // give two breaks between a and b.
                    if (!inner.empty())
                        inner += "<br>";
                    inner += BlockContent(doc, it.currentBlock());
                }
            }
            out += inner + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
}

void FrameHtml(const QTextDocument& doc, QTextFrame* frame, std::string& out) {
    QTextList* openList = nullptr;
    // Clearing openList makes a second call harmless, so it can be called before anything that may
    // not stand inside a list.
    auto closeList = [&] {
        if (openList) {
            out += Ordered(openList) ? "</ol>\n" : "</ul>\n";
            openList = nullptr;
        }
    };
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            closeList();
            if (auto* table = qobject_cast<QTextTable*>(child)) {
                TableHtml(doc, table, out);
            } else {
                FrameHtml(doc, child, out);
            }
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid()) {
            continue;
        }
        QTextList* list = block.textList();
        // Blocks of one list share one QTextList, so comparing pointers finds where a list starts,
        // ends or gives way to another. A plain paragraph has none and only closes.
        if (list != openList) {
            closeList();
            if (list) {
                out += Ordered(list) ? "<ol>\n" : "<ul>\n";
                openList = list;
            }
        }
        const std::string content = BlockContent(doc, block);
        // An empty item is kept, so the numbers of those after it do not shift; an empty paragraph
        // is left out.
        if (list) {
            out += "<li>" + content + "</li>\n";
        } else if (!content.empty()) {
            out += "<p" + Alignment(block) + ">" + content + "</p>\n";
        }
    }
    // Needed when the frame ends with a list item, as no later block closes the list.
    closeList();
}

}  // namespace

// The result has no html or body element, so the caller supplies the page around it. An empty
// document gives an empty string.
std::string DocumentAsHtml(const QTextDocument& doc) {
    std::string out;
    FrameHtml(doc, doc.rootFrame(), out);
    return out;
}

}  // namespace cli
