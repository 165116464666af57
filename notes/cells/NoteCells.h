#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "hostapi/FormulaView.h"

namespace hostapi {
class IShape;
}

// The note cells of a shape: the one place that knows them.
//
// Note n (1 to 3) lives in cell "User.JotNoten", row "JotNoten" (row tag 0)
// of the user-defined section 242. The cell holds a string formula whose
// value is the note, RTF or plain text; an empty note is the formula of the
// empty string. A shape has notes when all three cells exist (a cell
// inherited from the shape's master counts).
//
// Texts are UTF-8, as on the host interface. Failing host calls go to the
// caller as base::RuntimeError.
namespace NoteCells {

inline constexpr std::int16_t kNoteCount = 3;

// The run-time error of a host object that is not there (a shape without its
// application).
inline constexpr std::int32_t kObjectNotSetError = 91;

// True for 1, 2 and 3.
bool IsNoteNumber(int note);

// "User.JotNote1" .. "User.JotNote3" and "JotNote1" .. "JotNote3"; the
// note number must be 1 to 3.
std::string CellName(int note);
std::string RowName(int note);

// The formula whose value is exactly `text`.
std::string FormulaOf(const std::string& text);
// The text a note cell's formula denotes; a formula that is not one string
// constant (a hand-edited cell) comes back unchanged.
std::string TextOf(const std::string& formula);
// Whether TextOf(formula) is not empty, without building the text.
bool FormulaHoldsText(hostapi::FormulaView formula);
bool FormulaHoldsText(const std::string& formula);

// All three note cells exist.
bool HasNoteCells(hostapi::IShape& shape);

// Note `note` of the shape, or nothing when the shape lacks any of the three
// cells or note is not 1 to 3.
std::optional<std::string> ReadNote(hostapi::IShape& shape, int note);

// The shape has the cell of note `note` and the note is not empty. Decided
// per cell: the other two cells need not exist.
bool NoteHoldsText(hostapi::IShape& shape, int note);

// What the note cells of one shape hold, read in one pass over its cells.
struct NoteState {
    // All three note cells exist (HasNoteCells).
    bool hasCells = false;
    // Bit n - 1 set: note n's cell exists and the note is not empty
    // (NoteHoldsText).
    std::uint8_t withText = 0;

    bool HoldsText(int note) const {
        return IsNoteNumber(note) && (withText & (1u << (note - 1))) != 0;
    }
};

// The formula of a shape's cell by name (a cell inherited from the master
// counts), nothing when the shape has no such cell. The view need only last
// until the next call.
using FormulaLookup =
    std::function<std::optional<hostapi::FormulaView>(const std::string& cellName)>;

// The note state of the shape whose cells `formulaOf` reads: one lookup per
// note, no copy of a note. For readers of the drawing below the host
// interface, where making shape objects would cost more than the answer.
NoteState ReadNoteState(const FormulaLookup& formulaOf);

// Note `note` of the shape whose cells `formulaOf` reads, as ReadNote gives
// it, copied once; nothing when the note's cell is missing or note is not 1
// to 3 (the other two cells are not asked for).
std::optional<std::string> ReadNoteFrom(const FormulaLookup& formulaOf, int note);

// Adds the user-defined section and the three note rows where missing; a
// new cell holds the empty note.
void EnsureNoteCells(hostapi::IShape& shape);

// The name of the undo step that writes note `note` ("Save Note 2"), from
// the string table.
std::string UndoStepName(int note);

// Stores `text` as note `note`: the missing cells are created first, then
// the note's cell is written in its own undo step (UndoStepName). A note
// number other than 1 to 3 writes nothing. When the write fails the step is
// closed without committing and the failure goes on to the caller.
void WriteNote(hostapi::IShape& shape, int note, const std::string& text);
// The same with the note's formula (FormulaOf) made once, for a note written
// into many shapes.
void WriteNoteFormula(hostapi::IShape& shape, int note, const std::string& formula);

}  // namespace NoteCells
