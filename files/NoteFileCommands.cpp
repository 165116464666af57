/*
 * Carries out import, export, printing and picture insertion for the notes window, as functions
 * that keep no state between calls. Those that need a file get its path from GetSelectedFileName
 * and stop on a cancel or an empty path. The note is then read or written through the editor,
 * while a picture travels through the clipboard and the window's paste. Printing and picture
 * insertion handle their exceptions here; import and export let those they do not recognise pass
 * on.
 */
#include "files/NoteFileCommands.h"

#include <QMimeData>

#include <exception>
#include <memory>
#include <optional>

#include "base/RuntimeError.h"
#include "files/modFileOperations.h"
#include "files/modPrintFunctions.h"
#include "notes/cells/modTarnLib32API.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/editor/RichTextBox.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/picture/PictureLoader.h"
#include "platform/pointer/MousePointer.h"
#include "platform/printer/Printer.h"
#include "resources/StringTable.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"

namespace files {
namespace {

using modGlobalConstants::g_sAppTitle;
using platform::RichTextBox;

constexpr int kOverwriteQuestionId = 1108;
constexpr int kInvalidImageId = 1111;
constexpr int kNotANoteFileId = 2302;
constexpr int kFileTooLargeId = 2303;
// Margins are counted 1440 to the inch, so half an inch would be 720.
constexpr std::int32_t kOneInch = 1440;
constexpr int kYesNoQuestion = platform::MsgBoxStyle::vbYesNo | platform::MsgBoxStyle::vbQuestion;

// The hourglass for as long as it lives.
class Hourglass {
  public:
    Hourglass() { platform::MousePointer().SetMousePointer(platform::vbHourglass); }
    // Sets the default pointer, not the one shown before, so a nested Hourglass would end the
    // outer one's display early.
    ~Hourglass() { platform::MousePointer().SetMousePointer(platform::vbDefault); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

void Inform(INoteFileTarget& target, const QString& text) {
    platform::MessageBox().Show(text, platform::MsgBoxStyle::vbInformation, g_sAppTitle,
                                target.MessageOwner());
}

QString WithPath(int stringId, const QString& path) {
    return modTarnLib32API::ReplaceResourcePlaceHolderVBWrap(resources::LoadResString(stringId),
                                                             path, QStringLiteral("%s"), false);
}

}  // namespace

void ButtonOpenClicked(INoteFileTarget& target) {
    bool cancelled = false;
    const QString path = modFileOperations::GetSelectedFileName(modFileOperations::kModeImport,
                                                                cancelled, target.DialogOwner());
    if (cancelled || path.isEmpty()) {
        return;  // an empty path without a cancel was a failure, already reported
    }
    RichTextBox& editor = target.NoteEditor();
    {
        // The inner block ends the hourglass before the editor gets the focus; the early returns
        // and a rethrow end it too.
        Hourglass hourglass;
        // The rich-text form is never empty, so the question comes every time.
        if (!editor.TextRTF().empty()) {
            const int answer =
                platform::MessageBox().Show(resources::LoadResString(kOverwriteQuestionId),
                                            kYesNoQuestion, g_sAppTitle, target.MessageOwner());
            if (answer == platform::MsgBoxAnswer::vbNo) {
                return;
            }
        }
        try {
            editor.LoadFile(path);
        } catch (const base::RuntimeError& e) {
            // Only the two refusals the user can act on become messages here, and both return
            // before the note is marked changed.
            if (e.Number() == RichTextBox::kNotANoteFile) {
                Inform(target, WithPath(kNotANoteFileId, path));
                return;
            }
            if (e.Number() == RichTextBox::kFileTooLarge) {
                // Two passes fill the text: WithPath puts the path at %s, then %n takes the limit
                // in whole units of 1024 * 1024 bytes, so 10485760 would read as 10.
                Inform(target, modTarnLib32API::ReplaceResourcePlaceHolderVBWrap(
                                   WithPath(kFileTooLargeId, path),
                                   QString::number(RichTextBox::kMaxLoadFileBytes / (1024 * 1024)),
                                   QStringLiteral("%n"), false));
                return;
            }
            throw;
        }
        // Reached only after a load that succeeded, so a refused or failed file never marks the
        // note changed.
        target.MarkNoteChanged();
    }
    editor.SetFocus();
}

void ButtonSaveAsClick(INoteFileTarget& target) {
    // Runs before the dialog, so the changes are stored even when the user then cancels the
    // export.
    target.StoreUnsavedChanges();
    bool cancelled = false;
    const QString path =
        modFileOperations::GetSelectedFileName(modFileOperations::kModeExport, cancelled, nullptr);
    if (cancelled || path.isEmpty()) {
        return;
    }
    // The name alone decides the format: "a.rtf" is written as RTF, while "a.txt" and a name
    // without an extension become text.
    const int type = modFileOperations::HasExtension(path, QStringLiteral(".RTF"))
                         ? RichTextBox::FileRtf
                         : RichTextBox::FileText;
    // Created only once the dialog has closed; if SaveFile throws, the destructor still resets the
    // pointer.
    Hourglass hourglass;
    target.NoteEditor().SaveFile(path, type);
}

void ButtonPrintClicked(INoteFileTarget& target) {
    try {
        platform::IPrinterService& printer = platform::Printer();
        const std::optional<int> copies =
            printer.ShowPrinterDialog(1, platform::HandleOf(target.DialogOwner()));
        if (!copies) {
            return;
        }
        // Being local to the try block, it is destroyed before a handler runs, so an error is
        // reported under the default pointer.
        Hourglass hourglass;
        const RichTextBox& editor = target.NoteEditor();
        // Separate jobs would not fit in the one file, so the copy count goes into a single call
        // instead of the loop below.
        if (printer.PrintsToFile()) {
            modPrintFunctions::PrintRichText(editor, kOneInch, kOneInch, kOneInch, kOneInch,
                                             *copies);
            return;
        }
        // An exception in copy 2 of 3 leaves the loop: copy 1 has already been passed on and copy
        // 3 is not tried.
        for (int copy = 1; copy <= *copies; ++copy) {
            modPrintFunctions::PrintRichText(editor, kOneInch, kOneInch, kOneInch, kOneInch);
        }
    } catch (const base::RuntimeError& e) {
        modErrorHandling::ReportError(QStringLiteral("frmJotNotesMain"),
                                      QStringLiteral("ButtonPrintClicked"), e);
    } catch (const std::exception& e) {
        modErrorHandling::ReportError(QStringLiteral("frmJotNotesMain"),
                                      QStringLiteral("ButtonPrintClicked"), e);
    }
}

void ButtonPictureClicked(INoteFileTarget& target) {
    bool cancelled = false;
    const QString path = modFileOperations::GetSelectedFileName(modFileOperations::kModePicture,
                                                                cancelled, target.DialogOwner());
    if (cancelled || path.isEmpty()) {
        return;
    }
    {
        Hourglass hourglass;
        platform::IClipboardService& clipboard = platform::Clipboard();
        std::unique_ptr<QMimeData> kept;
        bool clipboardChanged = false;
        try {
            kept = platform::KeepClipboard(clipboard);
            // Loading comes before any change to the clipboard, so a file that cannot be read
            // throws while clipboardChanged is still false and nothing needs restoring.
            const platform::LoadedPicture picture = platform::Picture().Load(path);
            // Set before SetData, not after, so that a failure inside that call also leads the
            // handler to put the old contents back.
            clipboardChanged = true;
            clipboard.SetData(platform::PictureMimeData(picture));
            // The paste has to take the picture before it returns, because the next statement
            // replaces it with the kept contents.
            target.PasteIntoNote();
            clipboard.SetData(std::move(kept));
            // The kept data has been handed over by now; clearing the flag stops an exception from
            // MarkNoteChanged from restoring a second time out of the moved pointer.
            clipboardChanged = false;
            target.MarkNoteChanged();
        } catch (const std::exception&) {
            Inform(target, resources::LoadResString(kInvalidImageId));
            if (clipboardChanged) {
                clipboard.SetData(std::move(kept));
            }
        }
    }
    // Runs after a failure too, unlike import, where a refused file returns before the focus is
    // set.
    target.NoteEditor().SetFocus();
}

}  // namespace files
