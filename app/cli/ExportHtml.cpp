// jotlet-draw: the HTML report of export --format html. Each page's picture
// (SVG) carries a numbered marker at every shape with notes; a marker links
// to the shape's notes, and the notes link back to the marker and the page.

#include <QByteArray>
#include <QTextDocument>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DrawCommands.h"
#include "ExportOutput.h"
#include "NoteHtml.h"
#include "ReportPages.h"
#include "host/core/HostDocument.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"
#include "host/render/PageExport.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/RtfReader.h"

namespace cli {

// Defined in ExportPdf.cpp and declared by hand here, so a change to its parameters must be made
// in both places or the program does not link.
void WritePdfHandout(ReportPages& pages, const std::string& title, ReportOutput& out);

namespace {

// The .picture box is the positioned parent of its markers, so their left and top percentages are
// measured on the picture. The translate by minus half puts a marker's centre, not its corner, on
// that point, and it holds when the browser shrinks the picture.
constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em}"
    ".picture{position:relative;display:inline-block;max-width:100%;border:1px solid #ccc}"
    ".picture img{display:block;max-width:100%;height:auto}"
    ".marker{position:absolute;transform:translate(-50%,-50%);min-width:1.4em;height:1.4em;"
    "line-height:1.4em;border-radius:0.7em;background:#c62828;color:#fff;text-align:center;"
    "font-size:0.8em;font-weight:bold;text-decoration:none;opacity:0.9}"
    ".marker:target,.shape:target{outline:3px solid #ffb300}"
    "h3 a{color:#c62828;text-decoration:none}"
    ".note{margin-left:1em}"
    ".note img{max-width:100%;height:auto}"
    ".note .missing{display:inline-block;box-sizing:border-box;max-width:100%;overflow:hidden;"
    "vertical-align:bottom;border:1px dashed #999;background:#f4f4f4;color:#666;"
    "font-size:0.8em}"
    ".note table{border-collapse:collapse}.note td{border:1px solid #999;padding:0.2em 0.5em}";

// "%" with three decimals, the page's picture being the marker's frame.
std::string Percent(double fraction) {
    // A fraction of 0.25 gives "25.000%"; the doubled percent sign in the format prints one.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f%%", fraction * 100);
    return text;
}

// The id of the page's section, and the place a shape's notes link back to when the shape has no
// marker.
std::string PageAnchor(const ReportPage& p) {
    return "page-" + std::to_string(p.page->Id());
}

// `kind` is "marker" or "note", the two ends of one link: shape 7 on page 3 gives marker-3-7 and
// note-3-7. The page id keeps equal shape ids on different pages apart. WritePicture and
// WriteShape must build both names here, or the links lead nowhere.
std::string ShapeAnchor(const char* kind, const ReportPage& p, const ReportShape& s) {
    return std::string(kind) + "-" + std::to_string(p.page->Id()) + "-" +
           std::to_string(s.shape->Id());
}

// A plain-text note as a paragraph, its line breaks kept.
std::string PlainAsHtml(const std::string& text) {
    std::string out = "<p>";
    AppendHtmlEscaped(text, out, "<br>\n");
    return out + "</p>\n";
}

// Text that does not look like RTF is escaped as it stands. RTF is read into a document that lives
// only for this call, so one note's formatted form is held at a time.
std::string NoteAsHtml(const std::string& stored) {
    if (!rtf::LooksLikeRtf(stored)) {
        return PlainAsHtml(stored);
    }
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(stored, doc);
    return DocumentAsHtml(doc);
}

// The page's picture as a data: URL, written in pieces: one page's SVG is
// held once, not again as base64 and again in the report.
void WritePicture(const ReportPage& p, ReportOutput& out) {
    const QByteArray svg = render::PageSvg(p.scene);
    // Adding 0.5 before the cast rounds to the nearest whole number: a width of 8.27 gives 595.44,
    // written as 595.
    const int w = static_cast<int>(p.scene.size.width() * 72 + 0.5);
    const int h = static_cast<int>(p.scene.size.height() * 72 + 0.5);
    out.Write("<div class=\"picture\"><img alt=\"" + HtmlEscape(p.page->Name()) + "\" width=\"" +
              std::to_string(w) + "\" height=\"" + std::to_string(h) +
              "\" src=\"data:image/svg+xml;base64,");
    // Base64 turns three bytes into four characters and pads only an incomplete group. Pieces of
    // 196608 bytes give 262144 characters without padding, so they join into one valid string; a
    // size not divisible by three would put "=" in the middle of the data.
    constexpr qsizetype kPiece = 3 * 65536;  // whole groups of three bytes
    for (qsizetype at = 0; at < svg.size(); at += kPiece) {
        const QByteArray base64 = svg.mid(at, kPiece).toBase64();
        out.Write(std::string_view(base64.constData(), static_cast<std::size_t>(base64.size())));
    }
    out.Write("\">\n");
    std::string markers;
    for (const ReportShape& s : p.shapes) {
        // A shape without a place on the picture gets no marker, but its notes are still written
        // by WriteShape.
        if (!s.placed) {
            continue;
        }
        // The position is a fraction of the picture's width and height, which Percent turns into
        // the units of the marker's frame.
        markers += "<a class=\"marker\" id=\"" + ShapeAnchor("marker", p, s) + "\" href=\"#" +
                   ShapeAnchor("note", p, s) + "\" title=\"" + HtmlEscape(ShapeTitle(*s.shape)) +
                   "\" style=\"left:" + Percent(s.at.x()) + ";top:" + Percent(s.at.y()) + "\">" +
                   std::to_string(s.marker) + "</a>\n";
    }
    out.Write(markers + "</div>\n");
}

void WriteShape(const ReportPage& p, const ReportShape& s, ReportOutput& out) {
    // An unplaced shape has no marker anchor to return to, so its number links to the page's
    // section instead.
    const std::string back = s.placed ? ShapeAnchor("marker", p, s) : PageAnchor(p);
    std::string html = "<section class=\"shape\" id=\"" + ShapeAnchor("note", p, s) +
                       "\">\n<h3><a href=\"#" + back + "\" title=\"Show on the page\">" +
                       std::to_string(s.marker) + "</a> " + HtmlEscape(ShapeTitle(*s.shape)) +
                       "</h3>\n";
    // Empty notes are skipped but keep their number: with the second of three empty, the headings
    // are Note 1 and Note 3.
    for (std::size_t n = 0; n < s.stored.size(); ++n) {
        if (!s.stored[n].empty()) {
            html += "<h4>Note " + std::to_string(n + 1) + "</h4>\n<div class=\"note\">\n" +
                    NoteAsHtml(s.stored[n]) + "</div>\n";
        }
    }
    out.Write(html + "</section>\n");
}

// The report, written page by page and shape by shape as it is made.
void WriteHtmlReport(ReportPages& pages, const std::string& title, ReportOutput& out) {
    out.Write(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Notes of " +
        HtmlEscape(title) + "</title>\n<style>" + kStyle +
        "</style>\n</head>\n<body>\n<h1>Notes of " + HtmlEscape(title) + "</h1>\n");
    ReportProgress progress("report", pages.Count());
    for (std::size_t i = 0; i < pages.Count(); ++i) {
        // The page's data lives for one turn of the loop, so its scene and notes are released
        // before the next page is collected.
        const ReportPage p = pages.Collect(i);
        progress.Show(i, "shape", 0, p.shapes.size());
        out.Write("<section id=\"" + PageAnchor(p) + "\">\n<h2>" + HtmlEscape(p.page->Name()) +
                  "</h2>\n");
        WritePicture(p, out);
        if (p.shapes.empty()) {
            out.Write("<p>No notes on this page.</p>\n");
        }
        for (std::size_t n = 0; n < p.shapes.size(); ++n) {
            WriteShape(p, p.shapes[n], out);
            progress.Show(i, "shape", n + 1, p.shapes.size());
        }
        out.Write("</section>\n");
    }
    out.Write("</body>\n</html>\n");
}

// Only "pdf" is compared; every other format gives HTML. Finishing `out` is left to the caller, so
// an exception on the way leaves the report unfinished.
void DrawnReport(host::HostDocument& doc, const std::string& page, const std::string& format,
                 ReportOutput& out) {
    const std::string title = std::filesystem::path(doc.Name()).filename().string();
    ReportPages pages(doc, page);
    if (format == "pdf") {
        WritePdfHandout(pages, title, out);
    } else {
        WriteHtmlReport(pages, title, out);
    }
}

}  // namespace

void (*const g_drawnReport)(host::HostDocument&, const std::string&, const std::string&,
                            ReportOutput&) = &DrawnReport;

}  // namespace cli
