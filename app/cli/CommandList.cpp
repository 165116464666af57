// jotlet list FILE: every shape that has note cells (--all: every shape).

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "notes/cells/NoteCells.h"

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
    const ParsedArgs a = ParseArgs(args, {"--page"}, {"--all"}, 1);
    const bool all = a.Has("--all");
    if (a.positional.size() != 1) {
        throw UsageError("list takes one drawing");
    }
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawingForNotes(*app, a.positional[0]);
    for (host::Page* page : PagesFor(doc->Model(), a.Value("--page"))) {
        const std::string pageName = Column(page->Name());
        // The note cells are read straight from the drawing model (a shape
        // object per shape would cost more than the answer).
        const std::string lines =
            InShapeRuns(page->AllShapes(), [&](const host::ShapeNode& shape, std::string& out) {
                AppendLine(out, pageName, shape, all);
            });
        std::fwrite(lines.data(), 1, lines.size(), stdout);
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
