/*
 * Turns a click on a command-bar tool into one call on the window's ICommandTarget.
 * DispatchToolClick takes the tool's name, CommandForToolName looks it up in kDispatch, and
 * RunCommand switches on the resulting Command to call the matching procedure. What the procedure
 * throws is caught in DispatchToolClick and handed to Report. The code keeps no state between
 * clicks; the constant table is all the functions share.
 */
#include "window/CommandDispatch.h"

#include "support/modErrorHandling.h"

namespace window {
namespace {

// Rows are tried from the top and the first match wins, so a name listed twice would only reach
// its upper row. A toolbar button and the menu item with the same effect share a row as tool and
// twin; a null twin means a single name. A new command needs an enumerator, a row here and a case
// in RunCommand: without the row its click resolves to Command::None.
constexpr DispatchRow kDispatch[] = {
    {"tbNote1", "mnuNote1", Command::Note1},
    {"tbNote2", "mnuNote2", Command::Note2},
    {"tbNote3", "mnuNote3", Command::Note3},
    {"tbSaveCurrentNote", "mnuSaveCurrentNote", Command::SaveNote},
    {"tbNew", "mnuNew", Command::New},
    {"tbOpen", "mnuOpen", Command::Open},
    {"tbPrint", "mnuPrint", Command::Print},
    {"tbCut", "mnuCut", Command::Cut},
    {"tbCopy", "mnuCopy", Command::Copy},
    {"tbPaste", "mnuPaste", Command::Paste},
    {"tbBold", nullptr, Command::Bold},
    {"tbItalic", nullptr, Command::Italic},
    {"tbUnderline", nullptr, Command::Underline},
    {"tbFind", "mnuFind", Command::Find},
    {"tbLeftJustified", nullptr, Command::LeftJustified},
    {"tbCenterJustified", nullptr, Command::CenterJustified},
    {"tbRightJustified", nullptr, Command::RightJustified},
    {"mnuSaveAs", nullptr, Command::SaveAs},
    {"mnuReturnToVisio", nullptr, Command::ReturnToVisio},
    {"mnuDelete", nullptr, Command::Delete},
    {"mnuFindNext", nullptr, Command::FindNext},
    {"mnuReplace", nullptr, Command::Replace},
    {"mnuSelectAll", nullptr, Command::SelectAll},
    {"mnuPicture", nullptr, Command::Picture},
    {"mnuTimeAndDate", nullptr, Command::TimeAndDate},
    {"mnuFont", nullptr, Command::Font},
    {"mnuSpellCheck", nullptr, Command::SpellCheck},
    {"mnuNotesOverview", nullptr, Command::NotesOverview},
    {"mnuOptions", nullptr, Command::Options},
    {"mnuHelp", nullptr, Command::Contents},
    {"mnuAbout", nullptr, Command::About},
};

void Report(const ErrorReport& report, const base::RuntimeError& error) {
    const QString module = QStringLiteral("frmJotNotesMain");
    const QString procedure = QStringLiteral("abUIControl_ToolClick");
    // An empty std::function tests false, and calling one would throw std::bad_function_call, so
    // the default reporter takes over here.
    if (report) {
        report(module, procedure, error);
    } else {
        modErrorHandling::ReportError(module, procedure, error);
    }
}

}  // namespace

// The span points into the static table, so it stays valid for the whole run.
std::span<const DispatchRow> DispatchTable() {
    return kDispatch;
}

// For "mnuCut" the first seven rows fail on both names; the eighth fails on "tbCut" but matches
// its twin, giving Command::Cut.
Command CommandForToolName(QStringView toolName) {
    for (const DispatchRow& row : kDispatch) {
        // The null test must come before the comparison: QLatin1String built from a null pointer
        // is an empty string, so an empty tool name would otherwise match the first row without a
        // twin and run Bold.
        if (toolName == QLatin1String(row.toolName) ||
            (row.twinName != nullptr && toolName == QLatin1String(row.twinName))) {
            return row.command;
        }
    }
    return Command::None;
}

void RunCommand(Command command, ICommandTarget& target) {
    // ButtonNoteClicked takes a non-const reference, which a literal cannot bind to; the lambda's
    // by-value parameter supplies a fresh variable for each call.
    auto note = [&](std::int16_t n) { target.ButtonNoteClicked(n); };
    // There is no default label, so compilers that check enum switches can point out an enumerator
    // left without a case. Such a value would run nothing.
    switch (command) {
        case Command::None:
            return;
        case Command::Note1:
            return note(1);
        case Command::Note2:
            return note(2);
        case Command::Note3:
            return note(3);
        case Command::SaveNote:
            return target.ButtonSaveNoteClick();
        case Command::New:
            return target.ButtonNewClicked();
        case Command::Open:
            return target.ButtonOpenClicked();
        case Command::Print:
            return target.ButtonPrintClicked();
        case Command::Cut:
            return target.ButtonCutClick();
        case Command::Copy:
            return target.ButtonCopyClick();
        case Command::Paste:
            return target.ButtonPasteClicked();
        case Command::Bold:
            return target.ButtonBoldClick();
        case Command::Italic:
            return target.ButtonItalicClick();
        case Command::Underline:
            return target.ButtonUnderlineClick();
        case Command::Find:
            return target.ButtonFindClick();
        case Command::LeftJustified:
            return target.ButtonLeftJustifiedClick();
        case Command::CenterJustified:
            return target.ButtonCenterJustifiedClick();
        case Command::RightJustified:
            return target.ButtonRightJustifiedClick();
        case Command::SaveAs:
            return target.ButtonSaveAsClick();
        case Command::ReturnToVisio:
            return target.ButtonReturnToVisioClick();
        case Command::Delete:
            return target.ButtonDelete();
        case Command::FindNext:
            return target.ButtonFindNextClick();
        case Command::Replace:
            return target.ButtonReplaceClick();
        case Command::SelectAll:
            return target.ButtonSelectAllClick();
        case Command::Picture:
            return target.ButtonPictureClicked();
        case Command::TimeAndDate:
            return target.ButtonTimeDateClick();
        case Command::Font:
            return target.ButtonFontClick();
        case Command::SpellCheck:
            return target.ButtonSpellCheckerClick();
        case Command::Options:
            return target.ButtonOptionsClicked();
        case Command::Contents:
            return target.ButtonContentsClick();
        case Command::About:
            return target.ButtonAboutClick();
        case Command::NotesOverview:
            return target.ButtonNotesOverviewClick();
    }
}

void DispatchToolClick(const platform::Tool& tool, ICommandTarget& target,
                       const ErrorReport& report) {
    // The name is read once: the command may rename or rebuild tools.
    const Command command = CommandForToolName(tool.Name());
    try {
        RunCommand(command, target);
    } catch (...) {
        // CurrentError is called inside the handler, while the caught exception is still the
        // current one. Catching everything lets exceptions other than RuntimeError be reported the
        // same way.
        Report(report, modErrorHandling::CurrentError());
    }
}

}  // namespace window
