// jotlet list FILE: every shape that has note cells (--all: every shape).

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "host/ParallelFor.h"
#include "notes/NoteCells.h"

namespace cli {

namespace {

// A name printed in one tab-separated column.
std::string Column(std::string s) {
    for (char& c : s) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return s;
}

// The line of one shape: page, ID, name and the notes that hold text; none
// for a shape without note cells unless `all`.
void AppendLine(std::string& out, const std::string& pageName, const host::ShapeNode& shape,
                bool all) {
    std::string scratch;
    const NoteCells::NoteState state = NoteCells::ReadNoteState(
        [&](const std::string& cell) { return shape.FormulaView(cell, scratch); });
    if (!state.hasCells && !all) {
        return;
    }
    std::string notes;
    for (int n = 1; state.hasCells && n <= NoteCells::kNoteCount; ++n) {
        if (state.HoldsText(n)) {
            notes += (notes.empty() ? "" : ",") + std::to_string(n);
        }
    }
    out += pageName;
    out += '\t';
    out += std::to_string(shape.Id());
    out += '\t';
    out += Column(shape.Name());
    out += '\t';
    out += notes.empty() ? "-" : notes;
    out += '\n';
}

int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--page"}, {"--all"});
    const bool all = a.Has("--all");
    if (a.positional.size() != 1) {
        throw UsageError("list takes one drawing");
    }
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawingForNotes(*app, a.positional[0]);
    for (host::Page* page : PagesFor(doc->Model(), a.Value("--page"))) {
        const std::string pageName = Column(page->Name());
        const std::vector<host::ShapeNode*> shapes = page->AllShapes();
        for (const host::ShapeNode* shape : shapes) {
            shape->PrepareSharedReading();
        }
        // The note cells are read straight from the drawing model (a shape
        // object per shape would cost more than the answer), runs of shapes
        // on several threads, each run's lines printed in page order.
        constexpr std::size_t kRun = 64;
        const std::size_t runs = (shapes.size() + kRun - 1) / kRun;
        std::vector<std::string> lines(runs);
        std::vector<std::exception_ptr> failures(runs);
        host::ParallelFor(runs, [&](std::size_t run) {
            try {
                const std::size_t end = std::min(shapes.size(), (run + 1) * kRun);
                for (std::size_t i = run * kRun; i < end; ++i) {
                    AppendLine(lines[run], pageName, *shapes[i], all);
                }
            } catch (...) {
                failures[run] = std::current_exception();
            }
        });
        for (std::size_t run = 0; run < runs; ++run) {
            if (failures[run]) {
                std::rethrow_exception(failures[run]);
            }
            std::fwrite(lines[run].data(), 1, lines[run].size(), stdout);
        }
    }
    return 0;
}

}  // namespace

extern const Command kListCommand = {
    "list", "list the shapes that have notes (--all: every shape)",
    "Usage: jotlet list FILE [--all] [--page PAGE]\n"
    "\n"
    "Prints one line for every shape of FILE (or of PAGE) that has note cells,\n"
    "with four tab-separated columns: the page name, the shape ID, the shape\n"
    "name, and the notes (1, 2, 3) that hold text, comma-separated, or - when\n"
    "none does. --all lists every shape, with notes or without: the IDs and\n"
    "names that get and set take. Pages come in the order of the page tabs.\n"
    "PAGE is a page name or a number from 1, counted as the page tabs of\n"
    "jotlet-host and render --page count: foreground pages first, then\n"
    "background pages.\n",
    Run};

}  // namespace cli
