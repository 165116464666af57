// jotlet set FILE SHAPE N --text T | --file F: stores a plain-text note.

#include <cstdio>
#include <string>

#include "CliCommon.h"

namespace cli {

namespace {

// The notes window's save of one note into one shape, with plain-text storage:
// the section and the three rows are created where missing (each new cell
// holding the empty string), then the note is written in its own undo step.
void SaveNote(hostapi::IShape& shape, std::int16_t note, const std::string& text) {
    if (!shape.SectionExists(hostapi::visSectionUser, 0)) {
        shape.AddSection(hostapi::visSectionUser);
    }
    for (int n = 1; n <= 3; ++n) {
        if (!shape.CellExists(NoteCellName(n), 0)) {
            shape.AddNamedRow(hostapi::visSectionUser, NoteRowName(n), hostapi::visTagDefault);
            shape.Cells(NoteCellName(n))->SetFormula(NoteFormula(""));
        }
    }
    auto app = shape.Application();
    const std::int32_t scope = app->BeginUndoScope("Save Note " + std::to_string(note));
    try {
        shape.Cells(NoteCellName(note))->SetFormula(NoteFormula(text));
    } catch (...) {
        app->EndUndoScope(scope, false);
        throw;
    }
    app->EndUndoScope(scope, true);
}

int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--page", "--text", "--file"}, {});
    if (a.positional.size() != 3) {
        throw UsageError("set takes a drawing, a shape and a note number");
    }
    if (a.Has("--text") == a.Has("--file")) {
        throw UsageError("set needs one of --text T or --file F");
    }
    const std::int16_t note = ParseNoteNumber(a.positional[2]);
    const std::string text = a.Has("--text") ? a.Value("--text") : ReadFileText(a.Value("--file"));
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawing(*app, a.positional[0]);
    host::ShapeNode& node = FindShape(doc->Model(), a.positional[1], a.Value("--page"));
    try {
        SaveNote(*doc->ShapeObject(node), note, text);
        doc->Save();
    } catch (const hostapi::RuntimeError& e) {
        throw Failure(a.positional[0] + ": " + Describe(node) + ": " + e.Description());
    }
    return 0;
}

}  // namespace

extern const Command kSetCommand = {
    "set", "store a plain-text note on a shape",
    "Usage: jotlet set FILE SHAPE N (--text TEXT | --file PATH) [--page PAGE]\n"
    "\n"
    "Stores TEXT, or the contents of PATH (- for standard input), as note N\n"
    "(1, 2 or 3) of SHAPE in plain text, creating the note cells where missing,\n"
    "and saves FILE in place. The save is atomic: on failure FILE is unchanged.\n"
    "SHAPE and --page as for get.\n",
    Run};

}  // namespace cli
