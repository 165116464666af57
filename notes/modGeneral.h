#pragma once

#include <cstdint>

namespace hostapi {
class IShape;
class ISelection;
}  // namespace hostapi

namespace platform {
class RichTextBox;
}

// The note cells of shapes, and the loading of the shared strings.
//
// A shape has notes when its three cells "User.JotNote1" to "User.JotNote3"
// (rows "JotNote1" to "JotNote3" of the user-defined section 242) all exist;
// each holds a string formula whose value is one note, as RTF or plain text.
namespace modGeneral {

// Fills every shared string of modGlobalConstants from the string table, in
// the order 101, 601, 1602, 1201, 1202, 1203, 1204, 1112, 1113, 1006, 1007,
// 1601. A later call reloads them.
void LoadGlobalStrings();

// Replaces the editor's content with note `note` (1 to 3) of `shape`, set as
// rich text, so a plain-text note shows as that text. The editor keeps its
// content when one of the three cells is missing (a cell inherited from the
// shape's master counts) or when note is not 1 to 3. A failing host call is
// reported (modGeneral.LoadNoteFromShape) and ends the load; a null shape or
// editor is reported as error 91.
void LoadNoteFromShape(hostapi::IShape* shape, platform::RichTextBox* editor, std::int16_t note);

// Writes the editor's note as note `note` (1 to 3) into every shape of
// `selection`, in selection order. Per shape, the user-defined section and
// all three note rows are created where missing (new cells hold the empty
// string), then the note's cell is written inside its own undo scope named
// string 1901 followed by the note number ("Save Note 2"). An empty editor
// stores the empty string; otherwise format 0 stores TextRTF and format 1
// Text. A note number other than 1 to 3 writes nothing.
//
// Failures are reported (modGeneral.SaveNoteToShape) and end the save: the
// failing shape's scope is closed without committing, earlier shapes keep
// their notes, later shapes are not touched. A format other than 0 or 1 with
// a non-empty editor is such a failure (error 380), reported before any
// shape is touched, so the caller does not take the note for saved.
void SaveNoteToShape(hostapi::ISelection* selection, platform::RichTextBox* editor,
                     std::int16_t note, std::int32_t format);

// The run-time error numbers these procedures raise themselves.
inline constexpr std::int32_t kObjectNotSetError = 91;
inline constexpr std::int32_t kInvalidPropertyValueError = 380;

}  // namespace modGeneral
