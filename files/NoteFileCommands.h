#pragma once

// The file commands of the notes window: import a file into the note, export
// the note to a file, print it, insert a picture. Each is a command
// procedure of the window; it reaches the window and the controller only
// through INoteFileTarget.

#include "platform/window/WindowRegistry.h"

class QWidget;

namespace platform {
class RichTextBox;
}

namespace files {

// What the file commands need of the notes window.
class INoteFileTarget {
  public:
    virtual ~INoteFileTarget() = default;
    // The editor of the current note.
    virtual platform::RichTextBox& NoteEditor() = 0;
    // The window that owns the file and printer dialogs.
    virtual QWidget* DialogOwner() = 0;
    // The owner of questions and messages: the host's main window.
    virtual platform::WindowHandle MessageOwner() = 0;
    // The controller's SaveChanges: a note with unsaved changes is written
    // into its shapes, without a question.
    virtual void StoreUnsavedChanges() = 0;
    // The controller's DoWeNeedToSaveChanges := true.
    virtual void MarkNoteChanged() = 0;
    // The window's Paste command.
    virtual void PasteIntoNote() = 0;
};

// Import: asks for a file (the rich-text filter preselected, the documents
// folder), asks whether to overwrite the note (always: question 1108), then
// replaces the note with the file (RTF by content, else text) and marks it
// changed. A cancel, or No, changes nothing; a file that is no note or too
// large is refused with a message and leaves the note as it was. Other
// failures of the load pass to the caller.
void ButtonOpenClicked(INoteFileTarget& target);

// Export: stores unsaved changes in the shapes first, then asks for a name
// and writes the note there: RTF for a name ending in ".rtf" in any case,
// plain UTF-8 text for any other. The file is replaced atomically. A cancel
// writes nothing; a failed write passes to the caller.
void ButtonSaveAsClick(INoteFileTarget& target);

// Print: the printer dialog, then one print job a copy (one-inch margins).
// To a file, which holds one job, every copy goes into that one job. A cancel
// prints nothing; a failure is reported (frmJotNotesMain.ButtonPrintClicked).
void ButtonPrintClicked(INoteFileTarget& target);

// Insert picture: asks for a picture file and pastes it into the note at the
// caret (replacing the selection) through the window's Paste, keeping what
// the clipboard held, in every format, and putting it back. A file that is
// no picture of the types read gives message 1111 and changes neither the
// note nor the clipboard.
void ButtonPictureClicked(INoteFileTarget& target);

}  // namespace files
