// jotlet export FILE --format md|csv|html|pdf: every note of the drawing as a
// report (HTML and PDF, which draw the pages, are written in jotlet-draw).

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "DrawCommands.h"
#include "ExportOutput.h"
#include "ReportText.h"
#include "base/ParallelFor.h"

namespace cli {

namespace {

// The text reports are made in runs of shapes on several threads, so many
// runs at a time and then written in order: a large page's report is held a
// few megabytes at a time.
constexpr std::size_t kRunShapes = 32;
constexpr std::size_t kRunsAtOnce = 64;

// What one run of shapes is made into, kept from run to run so that the
// notes are copied into memory already there.
struct ShapeRun {
    std::string out;
    std::string plain;  // an RTF note's plain text
    std::string title;  // a shape's heading before it is escaped
    std::exception_ptr failure;
};

// One shape's notes that hold text, added to run.out as the report shows
// them: in Markdown, the shape's heading and then each note; in CSV, a row
// per note (`pageField` is the page's name as a CSV field).
void AppendNotes(bool csv, const std::string& pageField, const host::ShapeNode& shape,
                 ShapeRun& run) {
    bool headed = false;
    ForEachNoteOfShape(shape, [&](int note, const std::string& stored) {
        const std::string& plain = NotePlainText(stored, run.plain);
        if (plain.empty()) {
            return;
        }
        std::string& out = run.out;
        if (csv) {
            out += pageField;
            out += ',';
            out += std::to_string(shape.Id());
            out += ',';
            AppendCsvField(shape.Name(), out);
            out += ',';
            out += std::to_string(note);
            out += ',';
            AppendCsvField(plain, out);
            out += "\r\n";
            return;
        }
        if (!headed) {
            run.title = shape.Name();
            run.title += " (ID ";
            run.title += std::to_string(shape.Id());
            run.title += ')';
            out += "\n### ";
            AppendMarkdownEscaped(run.title, out);
            out += '\n';
            headed = true;
        }
        out += "\n**Note ";
        out += std::to_string(note);
        out += "**\n\n";
        AppendMarkdownEscaped(plain, out);
        out += '\n';
    });
}

// The Markdown or CSV report of the pages: in Markdown, a page's heading
// comes before its first note that holds text.
void WriteTextReport(bool csv, const std::vector<host::Page*>& pages, ReportOutput& out) {
    std::vector<ShapeRun> runs(kRunsAtOnce);
    for (host::Page* page : pages) {
        std::string pageField;
        std::string heading;
        if (csv) {
            AppendCsvField(page->Name(), pageField);
        } else {
            heading = "\n## ";
            AppendMarkdownEscaped(page->Name(), heading);
            heading += '\n';
        }
        bool headed = csv;
        const std::vector<host::ShapeNode*> shapes = page->AllShapes();
        for (const host::ShapeNode* shape : shapes) {
            shape->PrepareSharedReading();
        }
        const std::size_t runCount = (shapes.size() + kRunShapes - 1) / kRunShapes;
        for (std::size_t first = 0; first < runCount; first += kRunsAtOnce) {
            const std::size_t count = std::min(kRunsAtOnce, runCount - first);
            base::ParallelFor(count, [&](std::size_t i) {
                ShapeRun& run = runs[i];
                run.out.clear();
                try {
                    const std::size_t from = (first + i) * kRunShapes;
                    const std::size_t to = std::min(shapes.size(), from + kRunShapes);
                    for (std::size_t s = from; s < to; ++s) {
                        AppendNotes(csv, pageField, *shapes[s], run);
                    }
                } catch (...) {
                    run.failure = std::current_exception();
                }
            });
            for (std::size_t i = 0; i < count; ++i) {
                if (runs[i].failure) {
                    std::rethrow_exception(runs[i].failure);
                }
                if (runs[i].out.empty()) {
                    continue;
                }
                if (!headed) {
                    out.Write(heading);
                    headed = true;
                }
                out.Write(runs[i].out);
            }
        }
    }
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
        const bool csv = format == "csv";
        out.Write(csv ? std::string("page,shape id,shape name,note,text\r\n")
                      : "# Notes of " + MarkdownEscape(title) + "\n");
        WriteTextReport(csv, PagesFor(doc->Model(), a.Value("--page")), out);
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
