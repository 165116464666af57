#pragma once

#include <cstdint>

#include "notes/cells/NoteCells.h"

namespace hostapi {
class IShape;
class ISelection;
}  // namespace hostapi

namespace platform {
class RichTextBox;
}

// The notes editor's side of the note cells (NoteCells), and the loading of
// the shared strings.
namespace modGeneral {

// Fills every shared string of modGlobalConstants from the string table, in
// the order 101, 601, 1602, 1201, 1202, 1203, 1204, 1112, 1113, 1006, 1007,
// 1601. A later call reloads them.
void LoadGlobalStrings();

// Replaces the editor's content with note `note` (1 to 3) of `shape`, set as
// rich text, so a plain-text note shows as that text. The editor keeps its
// content when the shape lacks one of its three note cells or when note is
// not 1 to 3. A failing host call is reported (modGeneral.LoadNoteFromShape)
// and ends the load; a null shape or editor is reported as error 91.
// A note the editor cannot show whole (its LoadProblem) is shown as far as it
// could be read and reported as error 380.
void LoadNoteFromShape(hostapi::IShape* shape, platform::RichTextBox* editor, std::int16_t note);

// Writes the editor's note as note `note` (1 to 3) into every shape of
// `selection`, in selection order, each shape in its own undo step
// (NoteCells::WriteNote). An empty editor stores the empty string; otherwise
// format 0 stores TextRTF and format 1 Text. A note number other than 1 to 3
// writes nothing.
//
// Returns whether every shape got the note. Failures are reported
// (modGeneral.SaveNoteToShape) and end the save: the failing shape's step is
// closed without committing, earlier shapes keep the new note, later shapes
// are not touched. A format other than 0 or 1 with a non-empty editor is
// such a failure (error 380), reported before any shape is touched.
bool SaveNoteToShape(hostapi::ISelection* selection, platform::RichTextBox* editor,
                     std::int16_t note, std::int32_t format);

// The run-time error numbers these procedures raise themselves.
inline constexpr std::int32_t kObjectNotSetError = NoteCells::kObjectNotSetError;
inline constexpr std::int32_t kInvalidPropertyValueError = 380;

}  // namespace modGeneral
