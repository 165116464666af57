#pragma once

// Opening documents and web addresses with the desktop's default program.
// (The module's keyboard functions are the add-in's: addin/modWinAPI.h.)

#include <QString>

namespace modWinAPI {

// Hands `target`, a web address or a file path, to the desktop's default
// handler through the shell service; nothing is run through a command line,
// and other kinds of target are refused. Traps nothing and looks at no result;
// returns whether the desktop took the target (no caller needs it).
bool OpenWithShell(const QString& target);

}  // namespace modWinAPI
