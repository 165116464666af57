// jotlet export FILE --format md|csv|html: every note of the drawing as a report.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CliCommon.h"
#include "DrawCommands.h"
#include "ReportText.h"
#include "rtf/core/RtfToText.h"

namespace cli {

namespace {

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n\r") == std::string::npos) {
        return s;
    }
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

// A plain-text note as paragraphs, its line breaks kept.
std::string PlainAsHtml(const std::string& text) {
    std::string out = "<p>";
    for (char c : HtmlEscape(text)) {
        if (c == '\n') {
            out += "<br>\n";
        } else {
            out += c;
        }
    }
    return out + "</p>\n";
}

int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--format", "--output", "--page"}, {});
    if (a.positional.size() != 1) {
        throw UsageError("export takes one drawing");
    }
    const std::string format = a.Has("--format") ? a.Value("--format") : "md";
    if (format != "md" && format != "csv" && format != "html") {
        throw UsageError("the format must be md, csv or html, not '" + format + "'");
    }
    if (format == "html" && !g_rtfNoteAsHtml) {
        RunInDrawHelper("export", args);  // HTML of rich text takes the GUI libraries
    }
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawing(*app, a.positional[0]);
    const std::string title = std::filesystem::path(doc->Name()).filename().string();
    std::string out;
    if (format == "csv") {
        out = "page,shape id,shape name,note,text\r\n";
    } else if (format == "md") {
        out = "# Notes of " + MarkdownEscape(title) + "\n";
    } else {
        out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Notes of " +
              HtmlEscape(title) + "</title></head><body>\n<h1>Notes of " + HtmlEscape(title) +
              "</h1>\n";
    }
    host::Page* lastPage = nullptr;
    host::ShapeNode* lastShape = nullptr;
    ForEachNote(*doc, a.Value("--page"), [&](host::Page& page, host::ShapeNode& shape, int note,
                          const std::string& stored) {
        const std::string plain = NotePlainText(stored);
        if (plain.empty()) {
            return;
        }
        const std::string shapeTitle = shape.Name() + " (ID " + std::to_string(shape.Id()) + ")";
        if (format == "csv") {
            out += CsvField(page.Name()) + ',' + std::to_string(shape.Id()) + ',' +
                   CsvField(shape.Name()) + ',' + std::to_string(note) + ',' + CsvField(plain) +
                   "\r\n";
            return;
        }
        if (&page != lastPage) {
            out += format == "md" ? "\n## " + MarkdownEscape(page.Name()) + "\n"
                                  : "<h2>" + HtmlEscape(page.Name()) + "</h2>\n";
            lastPage = &page;
            lastShape = nullptr;
        }
        if (&shape != lastShape) {
            out += format == "md" ? "\n### " + MarkdownEscape(shapeTitle) + "\n"
                                  : "<h3>" + HtmlEscape(shapeTitle) + "</h3>\n";
            lastShape = &shape;
        }
        if (format == "md") {
            out += "\n**Note " + std::to_string(note) + "**\n\n" + MarkdownEscape(plain) + "\n";
        } else {
            out += "<h4>Note " + std::to_string(note) + "</h4>\n<div class=\"note\">\n" +
                   (rtf::LooksLikeRtf(stored) ? g_rtfNoteAsHtml(stored) : PlainAsHtml(plain)) +
                   "</div>\n";
        }
    });
    if (format == "html") {
        out += "</body></html>\n";
    }
    if (a.Has("--output")) {
        const std::string path = a.Value("--output");
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        f.close();
        if (!f) {
            throw Failure(path + ": cannot write the report");
        }
    } else {
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return 0;
}

}  // namespace

extern const Command kExportCommand = {
    "export", "write every note of a drawing as a report",
    "Usage: jotlet export FILE [--format md|csv|html] [--output PATH] [--page PAGE]\n"
    "\n"
    "Writes every note that holds text, page by page and shape by shape, as\n"
    "Markdown (the default), CSV (page, shape id, shape name, note, text) or HTML\n"
    "(RTF notes keep their formatting), to PATH or to standard output. Pages\n"
    "come in the order of the page tabs; --page writes one page only.\n"
    "PAGE is a page name or a number from 1, counted as the page tabs of\n"
    "jotlet-host and render --page count: foreground pages first, then\n"
    "background pages.\n",
    Run};

}  // namespace cli
