/*
 * Reads and writes a shape's note cells by turning note text into a quoted string formula and
 * back. Functions that take an IShape go through the host's cell objects. Those that take a
 * FormulaLookup get a view holding either a bare string value or formula text, and must tell the
 * two apart. Writers create the missing cells first, then change the one cell inside an undo
 * scope. Cell names are built from the note number, so the number has to be checked before a name
 * is made from it.
 */
#include "notes/cells/NoteCells.h"

#include <cstring>
#include <utility>

#include "base/StringConstant.h"
#include "hostapi/HostApi.h"
#include "resources/StringText.h"

namespace NoteCells {

namespace {

constexpr int kSaveNoteUndoNameId = 1901;

// Adds the number to '0', so 2 gives "2", but 10 would give ":". It holds for single digits only.
std::string Digit(int note) {
    return std::string(1, static_cast<char>('0' + note));
}

}  // namespace

bool IsNoteNumber(int note) {
    return note >= 1 && note <= kNoteCount;
}

std::string RowName(int note) {
    return "JotNote" + Digit(note);
}

std::string CellName(int note) {
    return "User.JotNote" + Digit(note);
}

std::string FormulaOf(const std::string& text) {
    return base::QuoteConstant(text, '"');
}

std::string TextOf(const std::string& formula) {
    std::optional<std::string> text = base::UnquoteConstant(formula, '"');
    return text ? std::move(*text) : formula;
}

// With quotedValue set, the text is already the value, so two quote characters there are a note of
// two characters. Without it, the same two characters are the empty constant and count as no text.
bool FormulaHoldsText(hostapi::FormulaView formula) {
    if (*formula.text == '\0') {
        return false;  // the empty formula or the empty string value
    }
    // A formula that is not a string constant denotes itself, so besides the
    // empty formula only the empty string constant denotes no text.
    return formula.quotedValue || std::strcmp(formula.text, "\"\"") != 0;
}

// The view made from c_str() ends at the first NUL, so two quotes followed by a NUL and more text
// would compare equal to the empty constant. The search for a NUL catches that case.
bool FormulaHoldsText(const std::string& formula) {
    // A formula with a NUL in it (no cell holds one) is text all the same.
    return FormulaHoldsText(hostapi::FormulaView{formula.c_str(), false}) ||
           formula.find('\0') != std::string::npos;
}

NoteState ReadNoteState(const FormulaLookup& formulaOf) {
    NoteState state;
    state.hasCells = true;
    for (int note = 1; note <= kNoteCount; ++note) {
        const std::optional<hostapi::FormulaView> formula = formulaOf(CellName(note));
        if (!formula) {
            // The loop goes on after a missing cell, so withText still covers the other notes.
            state.hasCells = false;
        } else if (FormulaHoldsText(*formula)) {
            // Text in notes 1 and 3 gives 1 | 4 = 5.
            state.withText = static_cast<std::uint8_t>(state.withText | (1u << (note - 1)));
        }
    }
    return state;
}

std::optional<std::string> ReadNoteFrom(const FormulaLookup& formulaOf, int note) {
    if (!IsNoteNumber(note)) {
        return std::nullopt;
    }
    // The view may end with the next lookup, so the text is copied out of it before returning and
    // nothing else is looked up in between.
    const std::optional<hostapi::FormulaView> formula = formulaOf(CellName(note));
    if (!formula) {
        return std::nullopt;
    }
    // A stored string value is the note itself; a formula denotes it.
    return formula->quotedValue ? std::string(formula->text) : TextOf(formula->text);
}

bool HasNoteCells(hostapi::IShape& shape) {
    for (int note = 1; note <= kNoteCount; ++note) {
        if (!shape.CellExists(CellName(note), 0)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> ReadNote(hostapi::IShape& shape, int note) {
    if (!HasNoteCells(shape) || !IsNoteNumber(note)) {
        return std::nullopt;
    }
    return TextOf(shape.Cells(CellName(note))->Formula());
}

bool NoteHoldsText(hostapi::IShape& shape, int note) {
    if (!IsNoteNumber(note) || !shape.CellExists(CellName(note), 0)) {
        return false;
    }
    return FormulaHoldsText(shape.Cells(CellName(note))->Formula());
}

void EnsureNoteCells(hostapi::IShape& shape) {
    if (!shape.SectionExists(hostapi::visSectionUser, 0)) {
        shape.AddSection(hostapi::visSectionUser);
    }
    for (int note = 1; note <= kNoteCount; ++note) {
        const std::string cell = CellName(note);
        // Only missing cells are touched; writing the empty formula to an existing one would wipe
        // its note.
        if (!shape.CellExists(cell, 0)) {
            shape.AddNamedRow(hostapi::visSectionUser, RowName(note), hostapi::visTagDefault);
            shape.Cells(cell)->SetFormula(FormulaOf(std::string()));
        }
    }
}

std::string UndoStepName(int note) {
    // The table's UTF-8 is copied byte by byte into a std::string. The number follows directly, so
    // a space between the two has to come from the table entry.
    const std::u8string_view name = resources::StringText(kSaveNoteUndoNameId);
    return std::string(name.begin(), name.end()) + std::to_string(note);
}

void WriteNote(hostapi::IShape& shape, int note, const std::string& text) {
    WriteNoteFormula(shape, note, FormulaOf(text));
}

void WriteNoteFormula(hostapi::IShape& shape, int note, const std::string& formula) {
    // Runs before the undo scope opens, so cells added here lie outside the named step and are not
    // taken back when the write below fails.
    EnsureNoteCells(shape);
    const std::shared_ptr<hostapi::IApplication> app = shape.Application();
    if (!app) {
        throw base::RuntimeError(kObjectNotSetError,
                                 "Object variable or With block variable not set");
    }
    // From here on each path must end the scope exactly once: the handler with false, the normal
    // path with true.
    const std::int32_t scope = app->BeginUndoScope(UndoStepName(note));
    try {
        if (IsNoteNumber(note)) {
            shape.Cells(CellName(note))->SetFormula(formula);
        }
    } catch (...) {
        try {
            app->EndUndoScope(scope, false);
        } catch (...) {
            // The write's own failure is the one to report.
        }
        // The inner handler has finished by now, so this rethrows the write's exception and not
        // one from EndUndoScope.
        throw;
    }
    app->EndUndoScope(scope, true);
}

}  // namespace NoteCells
