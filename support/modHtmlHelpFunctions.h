#pragma once

#include <QString>

class QWidget;

// Opening the help file, and where the add-in's own program file lies.
namespace modHtmlHelpFunctions {

// The name of the compiled help file installed beside the add-in library.
inline constexpr const char* kHelpFileName = "JotletHelp.chm";

// The folder of the program file this code is linked into: the add-in
// library when it is loaded from the add-ons folder, the executable when the
// code is linked into one. Found from the address of code of this file
// (dladdr), so the current folder plays no part. A folder set with
// SetProgramFileFolder takes its place.
QString ProgramFileFolder();

// Makes ProgramFileFolder() return `folder` (the add-in module may set the
// folder it was loaded from; tests point it at a folder of their own). An
// empty folder returns to the lookup by address.
void SetProgramFileFolder(const QString& folder);

// The help file's path: ProgramFileFolder() joined with kHelpFileName.
QString HelpFilePath();

// Opens the help file at its default topic in the help viewer (the help
// service). Traps nothing and looks at no result: a missing or damaged help
// file shows whatever the viewer shows, and nothing else happens. Returns the
// viewer's window (not owned; no caller needs it), null when it did not open.
QWidget* ShowHelpContents();

}  // namespace modHtmlHelpFunctions
