#pragma once

// The Spelling command of the notes window: stores the note in its shape,
// keeps the command from being started twice, hands the editor to the spell
// checker and says when the check is over.

#include <QString>

#include <cstdint>

namespace spell {

// What the command needs of the notes window.
class ISpellCheckTarget {
  public:
    virtual ~ISpellCheckTarget() = default;
    // The window's Save Note command.
    virtual void SaveNoteBeforeCheck() = 0;
    virtual void SetSpellCommandEnabled(bool enabled) = 0;
    // The editor's window handle, given to the checker.
    virtual std::int32_t EditorWindowHandle() const = 0;
    // The host's main window, owner of the closing message.
    virtual std::intptr_t MessageOwner() const = 0;
};

// The main and custom dictionary files in the add-in's folder.
QString MainDictionaryPath();
QString CustomDictionaryPath();

// Runs the check over the target's editor. The command and the pointer are
// restored however the check ends; a missing dictionary is named in the
// closing message instead of the usual one, other failures are passed on
// after the restore.
void ButtonSpellCheckerClick(ISpellCheckTarget& target);

}  // namespace spell
