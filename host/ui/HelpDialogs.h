#pragma once

// The Help menu's windows: the host's manual (the text `jotlet-host --help`
// prints, the same the installed manual page is made from), the add-ins the
// host knows, and what the program is.

#include <QString>

class QDialog;
class QWidget;

namespace hostui {

class AddinRegistry;

// "Jotlet Host", its version, and the version of Qt it runs on and was built with.
QString AboutText();

// The manual: the program's own --help text, read from the running program.
// Empty when the program could not be run.
QString ManualText();

// A window showing `text` in a fixed-width font; deleted when closed.
QDialog* CreateManualDialog(QWidget* parent, const QString& text);

// A window listing the registered add-ins (description and identifier), the
// add-in contract version the host loads and the add-ons folders it searches;
// deleted when closed.
QDialog* CreateAddinsDialog(QWidget* parent, const AddinRegistry& addins);

}  // namespace hostui
