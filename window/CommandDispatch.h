#pragma once

// The notes window's command dispatcher: the clicked tool's name chooses the
// command procedure of the window that runs. Names compare exactly and
// case-sensitively; the band does not matter (the Help title and the Contents
// item, both `mnuHelp`, run the same command). A name of no command (menu-bar
// titles, separators, status panes) does nothing.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <span>

#include "base/RuntimeError.h"
#include "platform/commandbar/CommandBar.h"

namespace window {

enum class Command {
    None,
    Note1,
    Note2,
    Note3,
    SaveNote,
    New,
    Open,
    Print,
    Cut,
    Copy,
    Paste,
    Bold,
    Italic,
    Underline,
    Find,
    LeftJustified,
    CenterJustified,
    RightJustified,
    SaveAs,
    ReturnToVisio,
    Delete,
    FindNext,
    Replace,
    SelectAll,
    Picture,
    TimeAndDate,
    Font,
    SpellCheck,
    Options,
    Contents,
    About,
    NotesOverview,
};

// The command procedures of the notes window, one per command.
class ICommandTarget {
  public:
    virtual ~ICommandTarget() = default;

    // `note` is 1, 2 or 3; the callee may read it only.
    virtual void ButtonNoteClicked(std::int16_t& note) = 0;
    virtual void ButtonSaveNoteClick() = 0;
    virtual void ButtonNewClicked() = 0;
    virtual void ButtonOpenClicked() = 0;
    virtual void ButtonPrintClicked() = 0;
    virtual void ButtonCutClick() = 0;
    virtual void ButtonCopyClick() = 0;
    virtual void ButtonPasteClicked() = 0;
    virtual void ButtonBoldClick() = 0;
    virtual void ButtonItalicClick() = 0;
    virtual void ButtonUnderlineClick() = 0;
    virtual void ButtonFindClick() = 0;
    virtual void ButtonLeftJustifiedClick() = 0;
    virtual void ButtonCenterJustifiedClick() = 0;
    virtual void ButtonRightJustifiedClick() = 0;
    virtual void ButtonSaveAsClick() = 0;
    virtual void ButtonReturnToVisioClick() = 0;
    virtual void ButtonDelete() = 0;
    virtual void ButtonFindNextClick() = 0;
    virtual void ButtonReplaceClick() = 0;
    virtual void ButtonSelectAllClick() = 0;
    virtual void ButtonPictureClicked() = 0;
    virtual void ButtonTimeDateClick() = 0;
    virtual void ButtonFontClick() = 0;
    virtual void ButtonSpellCheckerClick() = 0;
    virtual void ButtonOptionsClicked() = 0;
    virtual void ButtonContentsClick() = 0;
    virtual void ButtonAboutClick() = 0;
    virtual void ButtonNotesOverviewClick() = 0;
};

// One row of the dispatch table: the tool names (the second may be null) and
// their command.
struct DispatchRow {
    const char* toolName;
    const char* twinName;
    Command command;
};

// The rows in the order they are compared.
std::span<const DispatchRow> DispatchTable();

// The command of the first row that lists `toolName`, or Command::None.
Command CommandForToolName(QStringView toolName);

// Runs `command` on `target`; Command::None does nothing. Failures of the
// procedure pass to the caller.
void RunCommand(Command command, ICommandTarget& target);

// Receives a failure that a command procedure let through: module and
// procedure name of the place that caught it, and the error. The window's
// error report, modErrorHandling::ReportError, has this form.
using ErrorReport = std::function<void(const QString& module, const QString& procedure,
                                       const base::RuntimeError& error)>;

// The window's tool-click handler: runs the command of `tool`'s name. A
// failure that comes back from the command ends the click and is reported as
// module "frmJotNotesMain", procedure "abUIControl_ToolClick", through `report`
// or, when it is empty, through modErrorHandling::ReportError; exceptions
// other than RuntimeError are reported with the numbers of that module (7 out
// of memory, 51 internal error). Nothing is thrown, so the window stays usable.
void DispatchToolClick(const platform::Tool& tool, ICommandTarget& target,
                       const ErrorReport& report = {});

}  // namespace window
