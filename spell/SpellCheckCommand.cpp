/*
 * Runs one spell check from start to end. It saves the note, disables the command, gives the
 * checker the editor's handle and the dictionary paths, invokes it, and reports the outcome in a
 * message box. The properties are set before Invoke, and each way out after the command is
 * disabled goes through restore.
 */
#include "spell/SpellCheckCommand.h"

#include <QDir>

#include "base/RuntimeError.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/pointer/MousePointer.h"
#include "platform/spell/SpellChecker.h"
#include "resources/StringTable.h"
#include "support/modGlobalConstants.h"
#include "support/modHtmlHelpFunctions.h"

namespace spell {

namespace {

constexpr int kFileNotFound = 53;
constexpr int kSpellCheckComplete = 1501;

}  // namespace

QString MainDictionaryPath() {
    return QDir(modHtmlHelpFunctions::ProgramFileFolder())
        .filePath(QStringLiteral("tarnDict_AE.DCT"));
}

QString CustomDictionaryPath() {
    return QDir(modHtmlHelpFunctions::ProgramFileFolder()).filePath(QStringLiteral("tarnCust.DCT"));
}

void ButtonSpellCheckerClick(ISpellCheckTarget& target) {
    using namespace platform;
    // Done before anything is changed and outside the try: if saving throws, there is nothing to
    // restore.
    target.SaveNoteBeforeCheck();
    target.SetSpellCommandEnabled(false);
    MousePointer().SetMousePointer(vbHourglass);
    auto restore = [&] {
        target.SetSpellCommandEnabled(true);
        MousePointer().SetMousePointer(vbDefault);
    };
    try {
        ISpellChecker& checker = SpellChecker();
        checker.SetProperty(SpellCheckerId::TextWindow, target.EditorWindowHandle());
        checker.SetProperty(SpellCheckerId::MainDictionary, MainDictionaryPath());
        checker.SetProperty(SpellCheckerId::CustomDictionary, CustomDictionaryPath());
        checker.SetProperty(SpellCheckerId::CheckOption45, true);
        checker.SetProperty(SpellCheckerId::CheckOption2, 0);
        checker.Invoke(SpellCheckerId::Check);
    } catch (const base::RuntimeError& e) {
        // Restored before the message box opens, so the hourglass does not stay on while the user
        // reads it.
        restore();
        if (e.Number() != kFileNotFound) {
            throw;
        }
        // The check could not start: say which dictionary is missing.
        MessageBox().Show(QString::fromStdString(e.Description()),
                          MsgBoxStyle::vbOKOnly | MsgBoxStyle::vbExclamation,
                          modGlobalConstants::g_sAppTitle, target.MessageOwner());
        // Skips the completion message, as no check was completed.
        return;
    } catch (...) {
        // Exceptions of other types need the same restore before they travel on.
        restore();
        throw;
    }
    restore();
    MessageBox().Show(resources::LoadResString(kSpellCheckComplete),
                      MsgBoxStyle::vbOKOnly | MsgBoxStyle::vbInformation,
                      modGlobalConstants::g_sAppTitle, target.MessageOwner());
}

}  // namespace spell
