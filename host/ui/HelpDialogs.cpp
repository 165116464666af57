/*
 * Builds the texts and windows of the Help menu. Each Create function starts from NewDialog, fills
 * a vertical layout and ends with AddCloseButton, then returns the dialog without showing it, so
 * the caller has to do that. The dialogs delete themselves on closing, and a caller must not use
 * the pointer after that. ManualText gets its text by running the program a second time,
 * separately from the window that can show it.
 */
#include "host/ui/HelpDialogs.h"

#include "host/ui/AddinRegistry.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hostui {
namespace {

QDialog* NewDialog(QWidget* parent, const QString& title) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    return dialog;
}

// The Close button has the reject role, so it emits rejected; reject then closes the dialog, which
// also deletes it. Called last, so that the button lands at the bottom of the layout.
void AddCloseButton(QDialog* dialog, QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace

QString AboutText() {
    const QString version = QCoreApplication::applicationVersion();
    return QCoreApplication::translate("hostui::Help",
                                       "<h3>Jotlet Host %1</h3>"
                                       "<p>The diagram viewer and editor the Jotlet notes "
                                       "add-in runs in.</p>"
                                       "<p>Qt %2 (built with Qt %3)</p>")
        .arg(version.isEmpty() ? QStringLiteral("(unknown version)") : version.toHtmlEscaped(),
             QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
}

// Blocks the caller until the second process ends, for up to ten seconds and one more after a
// kill. A failed start, a timeout, a crash and a non-zero exit code all give an empty string.
QString ManualText() {
    QProcess program;
    // Keeps warnings on standard error out of the manual's text.
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--help")},
                  QIODevice::ReadOnly);
    if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit ||
        program.exitCode() != 0) {
        program.kill();
        // Gives the killed process time to end before the QProcess object is destroyed.
        program.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(program.readAllStandardOutput());
}

QDialog* CreateManualDialog(QWidget* parent, const QString& text) {
    QDialog* dialog =
        NewDialog(parent, QCoreApplication::translate("hostui::Help", "Jotlet Host Manual"));
    auto* layout = new QVBoxLayout(dialog);
    auto* view = new QPlainTextEdit(dialog);
    view->setReadOnly(true);
    // Lines keep their length and scroll sideways, so text aligned in columns stays aligned.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setPlainText(text);
    layout->addWidget(view);
    AddCloseButton(dialog, layout);
    dialog->resize(720, 480);
    return dialog;
}

QDialog* CreateAddinsDialog(QWidget* parent, const AddinRegistry& addins) {
    QDialog* dialog = NewDialog(parent, QCoreApplication::translate("hostui::Help", "Add-ins"));
    auto* layout = new QVBoxLayout(dialog);
    auto* list = new QTreeWidget(dialog);
    list->setObjectName(QStringLiteral("addinList"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QCoreApplication::translate("hostui::Help", "Add-in"),
                           QCoreApplication::translate("hostui::Help", "Identifier")});
    // The list is filled once, so an open window does not follow later changes in the registry. An
    // add-in without a description shows its identifier in both columns.
    for (const std::string& id : addins.ProgIds()) {
        const std::string description = addins.Description(id);
        list->addTopLevelItem(
            new QTreeWidgetItem({QString::fromStdString(description.empty() ? id : description),
                                 QString::fromStdString(id)}));
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The note is added before the list and so appears above it, with the empty list still shown.
    if (list->topLevelItemCount() == 0) {
        layout->addWidget(new QLabel(
            QCoreApplication::translate("hostui::Help", "No add-ins are installed."), dialog));
    }
    layout->addWidget(list);
    QStringList folders;
    for (const QString& folder : AddinRegistry::AddonFolders()) {
        // The label shows rich text because of the line breaks, so an ampersand or angle bracket
        // in a folder name has to be escaped.
        folders << QDir::toNativeSeparators(folder).toHtmlEscaped();
    }
    auto* details = new QLabel(
        QCoreApplication::translate("hostui::Help",
                                    "Add-in libraries built for version %1 of the add-in "
                                    "contract are loaded from:<br>%2")
            .arg(hostapi::kAddinInterfaceVersion)
            .arg(folders.join(QStringLiteral("<br>"))),
        dialog);
    details->setObjectName(QStringLiteral("addinDetails"));
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(details);
    AddCloseButton(dialog, layout);
    dialog->resize(560, 320);
    return dialog;
}

}  // namespace hostui
