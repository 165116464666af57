// jotlet export FILE --format md|csv|html|pdf: every note of the drawing as a
// report (HTML and PDF, which draw the pages, are written in jotlet-draw).

#include <unistd.h>

#include <filesystem>
#include <string>

#include "CliCommon.h"
#include "DrawCommands.h"
#include "ExportOutput.h"
#include "ReportText.h"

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

int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--format", "--output", "--page"}, {}, 1);
    if (a.positional.size() != 1) {
        throw UsageError("export takes one drawing");
    }
    const std::string format = a.Has("--format") ? a.Value("--format") : "md";
    if (format != "md" && format != "csv" && format != "html" && format != "pdf") {
        throw UsageError("the format must be md, csv, html or pdf, not '" + format + "'");
    }
    const bool drawn = format == "html" || format == "pdf";
    if (format == "pdf" && !a.Has("--output") && ::isatty(STDOUT_FILENO)) {
        throw UsageError(
            "the PDF handout is not written to a terminal: name a file with --output, or send "
            "standard output to a file or a pipe");
    }
    if (a.Has("--output") && a.Value("--output").empty()) {
        throw UsageError("--output takes a file name");
    }
    RefuseOutputOverDrawing(a.positional[0], a.Value("--output"));
    if (drawn && !g_drawnReport) {
        RunInDrawHelper("export", args);  // pictures and rich text take the GUI libraries
    }
    auto app = host::HostApplication::Create();
    // The text reports read the notes and the shapes' names only.
    auto doc =
        drawn ? OpenDrawing(*app, a.positional[0]) : OpenDrawingForNotes(*app, a.positional[0]);
    ReportOutput out(a.Value("--output"));
    if (drawn) {
        g_drawnReport(*doc, a.Value("--page"), format, out);
    } else {
        const std::string title = std::filesystem::path(doc->Name()).filename().string();
        out.Write(format == "csv" ? std::string("page,shape id,shape name,note,text\r\n")
                                  : "# Notes of " + MarkdownEscape(title) + "\n");
        host::Page* lastPage = nullptr;
        host::ShapeNode* lastShape = nullptr;
        ForEachNote(
            *doc, a.Value("--page"),
            [&](host::Page& page, host::ShapeNode& shape, int note, const std::string& stored) {
                const std::string plain = NotePlainText(stored);
                if (plain.empty()) {
                    return;
                }
                const std::string shapeTitle =
                    shape.Name() + " (ID " + std::to_string(shape.Id()) + ")";
                if (format == "csv") {
                    out.Write(CsvField(page.Name()) + ',' + std::to_string(shape.Id()) + ',' +
                              CsvField(shape.Name()) + ',' + std::to_string(note) + ',' +
                              CsvField(plain) + "\r\n");
                    return;
                }
                std::string md;
                if (&page != lastPage) {
                    md += "\n## " + MarkdownEscape(page.Name()) + "\n";
                    lastPage = &page;
                    lastShape = nullptr;
                }
                if (&shape != lastShape) {
                    md += "\n### " + MarkdownEscape(shapeTitle) + "\n";
                    lastShape = &shape;
                }
                md += "\n**Note " + std::to_string(note) + "**\n\n" + MarkdownEscape(plain) + "\n";
                out.Write(md);
            });
    }
    out.Finish();
    return 0;
}

}  // namespace

extern const Command kExportCommand = {
    "export", "write every note of a drawing as a report",
    "Usage: jotlet export FILE [--format md|csv|html|pdf] [--output PATH]\n"
    "                     [--page PAGE]\n"
    "\n"
    "Writes every note that holds text, page by page and shape by shape, as\n"
    "Markdown (the default), CSV (page, shape id, shape name, note, text), HTML\n"
    "or PDF, to PATH or to standard output. The HTML report shows each page's\n"
    "picture with a numbered marker at every shape with notes, each marker\n"
    "linked to the shape's notes and back; RTF notes keep their formatting and\n"
    "pictures. The PDF handout prints the same: each page's picture, then its\n"
    "notes. Pages come in the order of the page tabs; --page writes one page\n"
    "only.\n"
    "PAGE is a page name or a number from 1, counted as the page tabs of\n"
    "jotlet-host and render --page count: foreground pages first, then\n"
    "background pages.\n",
    Run};

}  // namespace cli
