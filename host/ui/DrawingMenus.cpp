/*
 * Builds the menu bar of one drawing window and passes what the user picks to the window, its view
 * or HostUi. The constructor makes the menus once and keeps pointers to the actions whose state
 * changes later. After that the window pushes state in through UpdateActions, SetSaveEnabled,
 * ShowViewCommands and AddPaneEntry, while the recent files, the add-ins and the pane captions are
 * read anew when their menu opens. The window's view must exist before construction, because the
 * Edit and View menus take its pointer and keep it in their handlers.
 */
#include "host/ui/DrawingMenus.h"

#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HelpDialogs.h"
#include "host/ui/HostUi.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace hostui {
namespace {

// A menu entry of a list (recent files, add-ins, panes): "&1 text" up to 9,
// so each has an access key; the text's own ampersands are shown as they are.
QString AccessKeyed(int number, QString text) {
    // Doubling comes first, so that the ampersand put before the number stays single and marks the
    // access key. Number 3 with "R&D" gives "&3 R&&D", shown as "3 R&D"; number 10 gives "10 R&&D"
    // with no key. The text is filled in last, so a "%1" inside a file name is not taken for a
    // placeholder.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(text)
                       : QStringLiteral("%1 %2").arg(number).arg(text);
}

}  // namespace

// The window is the QObject parent and deletes this object, so the references held here do not
// outlive it. The order of the calls is the order of the menus in the bar.
DrawingMenus::DrawingMenus(DrawingMainWindow& window, HostUi& ui)
    : QObject(&window), m_window(window), m_ui(ui) {
    CreateFileMenu();
    CreateEditMenu();
    CreateViewMenu();
    CreateAddinsMenu();
    CreateHelpMenu();
}

void DrawingMenus::CreateFileMenu() {
    DrawingMainWindow* w = &m_window;
    QMenu* file = w->menuBar()->addMenu(tr("&File"));
    QAction* open =
        file->addAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("&Open..."));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this, w] {
        const QString path =
            QFileDialog::getOpenFileName(w, tr("Open Drawing"), QString(), tr(kDrawingFileFilter));
        // The path is empty when the dialog was cancelled.
        if (!path.isEmpty()) {
            m_ui.OpenFile(path);
        }
    });
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    // The list is rebuilt at each opening, so a file opened since then shows up without any notice
    // to this class. clear() also deletes the entries made last time, with their connections and
    // the disabled "(none)" line.
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] {
        m_recentMenu->clear();
        int number = 0;
        for (const QString& path : m_ui.RecentFiles()) {
            QAction* a = m_recentMenu->addAction(AccessKeyed(++number, QFileInfo(path).fileName()));
            a->setToolTip(path);
            // The path is captured by value, since the loop's reference is gone by the time the
            // entry is chosen.
            connect(a, &QAction::triggered, this, [this, path] { m_ui.OpenFile(path); });
        }
        if (m_recentMenu->isEmpty()) {
            m_recentMenu->addAction(tr("(none)"))->setEnabled(false);
        }
    });
    m_save = file->addAction(QIcon::fromTheme(QStringLiteral("document-save")), tr("&Save"));
    m_save->setShortcut(QKeySequence::Save);
    connect(m_save, &QAction::triggered, w, &DrawingMainWindow::SaveDocument);
    QAction* saveAs = file->addAction(tr("Save &As..."));
    saveAs->setShortcut(QKeySequence::SaveAs);
    connect(saveAs, &QAction::triggered, this, [w] {
        const QString path = QFileDialog::getSaveFileName(
            w, tr("Save Drawing As"), QString::fromStdString(w->CoreDocument().Name()),
            tr(kDrawingFileFilter));
        if (!path.isEmpty()) {
            w->SaveDocumentAs(path);
        }
    });
    QAction* exportPage = file->addAction(tr("&Export Page..."));
    connect(exportPage, &QAction::triggered, this, [w] {
        const QString path = QFileDialog::getSaveFileName(
            w, tr("Export Page"), QString(), tr("PNG image (*.png);;PDF (*.pdf);;SVG (*.svg)"));
        if (!path.isEmpty()) {
            w->ExportPage(path);
        }
    });
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close"));
    close->setShortcut(QKeySequence::Close);
    // Goes through QWidget::close, so the window's closeEvent still decides whether it may go.
    // Quit below is handed to HostUi instead.
    connect(close, &QAction::triggered, w, &QWidget::close);
    QAction* quit = file->addAction(tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, [this] { m_ui.Quit(); });
}

void DrawingMenus::CreateEditMenu() {
    DrawingMainWindow* w = &m_window;
    QMenu* edit = w->menuBar()->addMenu(tr("&Edit"));
    // Reactions to model changes are deferred, so the undo names and enabled states could lag
    // behind the model; flushing here brings them up to date before the menu is seen. A shortcut
    // does not open the menu and so does not pass through this.
    connect(edit, &QMenu::aboutToShow, w, &DrawingMainWindow::FlushPendingChanges);
    m_undo = edit->addAction(tr("&Undo"));
    m_undo->setShortcut(QKeySequence::Undo);
    connect(m_undo, &QAction::triggered, w, &DrawingMainWindow::Undo);
    m_redo = edit->addAction(tr("&Redo"));
    // The first key in the list is the one the menu shows; Ctrl+Y works as well where the
    // platform's own redo key is another.
    m_redo->setShortcuts({QKeySequence::Redo, QKeySequence(QStringLiteral("Ctrl+Y"))});
    connect(m_redo, &QAction::triggered, w, &DrawingMainWindow::Redo);
    edit->addSeparator();
    m_copy = edit->addAction(tr("&Copy"));
    m_copy->setShortcut(QKeySequence::Copy);
    connect(m_copy, &QAction::triggered, w, &DrawingMainWindow::CopySelection);
    m_paste = edit->addAction(tr("&Paste"));
    m_paste->setShortcut(QKeySequence::Paste);
    connect(m_paste, &QAction::triggered, w, &DrawingMainWindow::PasteClipboard);
    m_duplicate = edit->addAction(tr("D&uplicate"));
    m_duplicate->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(m_duplicate, &QAction::triggered, w, &DrawingMainWindow::DuplicateSelection);
    m_delete = edit->addAction(tr("&Delete"));
    m_delete->setShortcut(QKeySequence::Delete);
    connect(m_delete, &QAction::triggered, w, &DrawingMainWindow::DeleteSelection);
    edit->addSeparator();
    m_rename = edit->addAction(tr("Re&name Shape..."));
    m_rename->setShortcut(QKeySequence(Qt::Key_F2));
    connect(m_rename, &QAction::triggered, this, [w] {
        const auto& sel = w->CoreWindow().SelectedShapes();
        // The enabled state may be older than the selection, so the count is checked again;
        // front() below needs exactly this. The selection is read only before the dialog opens,
        // not after it returns.
        if (sel.size() != 1) {
            return;
        }
        bool ok = false;
        const QString name =
            QInputDialog::getText(w, tr("Rename Shape"), tr("Name:"), QLineEdit::Normal,
                                  QString::fromStdString(sel.front()->Name()), &ok);
        // A cancelled dialog or a name of blanks alone changes nothing; "  Pump " is passed on as
        // "Pump".
        if (ok && !name.trimmed().isEmpty()) {
            w->RenameSelection(name.trimmed());
        }
        // The keys go to the drawing again (Delete, arrows), as before the dialog.
        w->View()->setFocus(Qt::OtherFocusReason);
    });
    QAction* selectAll = edit->addAction(tr("Select &All"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, w, &DrawingMainWindow::SelectAll);
    CreateShapeSteps(edit);
}

// Tab and its kin step through the shapes while the drawing has the keys;
// in a pane they stay the pane's.
void DrawingMenus::CreateShapeSteps(QMenu* edit) {
    // Each row is one entry: its text, its keys, the direction, and whether the shape is added to
    // the selection or replaces it. QT_TR_NOOP only marks the text for translation; tr() looks it
    // up below. Qt usually reports Shift+Tab as Backtab, so the backward rows list both forms.
    const struct {
        const char* text;
        QList<QKeySequence> keys;
        bool backwards;
        bool extend;
    } steps[] = {
        {QT_TR_NOOP("Select Ne&xt Shape"), {QKeySequence(Qt::Key_Tab)}, false, false},
        {QT_TR_NOOP("Select Pre&vious Shape"),
         {QKeySequence(Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::SHIFT | Qt::Key_Tab)},
         true,
         false},
        {QT_TR_NOOP("Add Next Shape to Selec&tion"),
         {QKeySequence(Qt::CTRL | Qt::Key_Tab)},
         false,
         true},
        {QT_TR_NOOP("Add Previous Shape to Selecti&on"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
         true,
         true},
    };
    DrawingView* view = m_window.View();
    for (const auto& step : steps) {
        QAction* a = edit->addAction(tr(step.text));
        a->setShortcuts(step.keys);
        // With this context the keys work only while a widget holding the action has the focus,
        // which is why the action is added to the view as well as to the menu. The default
        // window-wide context would take Tab away from the docked panes.
        a->setShortcutContext(Qt::WidgetShortcut);
        view->addAction(a);
        connect(a, &QAction::triggered, this,
                [view, backwards = step.backwards, extend = step.extend] {
                    view->SelectNextShape(backwards, extend);
                });
    }
}

void DrawingMenus::CreateViewMenu() {
    DrawingMainWindow* w = &m_window;
    DrawingView* view = w->View();
    m_viewMenu = w->menuBar()->addMenu(tr("&View"));
    QAction* zoomIn = m_viewMenu->addAction(tr("Zoom &In"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    // The two zoom factors are reciprocals: 1.25 * 0.8 = 1.
    connect(zoomIn, &QAction::triggered, this, [view] { view->ZoomBy(1.25); });
    QAction* zoomOut = m_viewMenu->addAction(tr("Zoom &Out"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, this, [view] { view->ZoomBy(0.8); });
    QAction* fit = m_viewMenu->addAction(tr("&Fit Page"));
    fit->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    connect(fit, &QAction::triggered, this, [view] { view->FitPage(); });
    // Kept as the fixed mark that ShowViewCommands inserts before, so it must stay in the menu
    // even when there are no add-in commands.
    m_viewCommandsEnd = m_viewMenu->addSeparator();
    QAction* nextPane = m_viewMenu->addAction(tr("&Next Pane"));
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    connect(nextPane, &QAction::triggered, this, [w] { w->MoveFocusToPane(false); });
    QAction* previousPane = m_viewMenu->addAction(tr("&Previous Pane"));
    previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(previousPane, &QAction::triggered, this, [w] { w->MoveFocusToPane(true); });
    // Has to remain the last item added here: AddPaneEntry appends to the end of the menu, which
    // puts the panes below this line.
    m_viewMenu->addSeparator();
    // The panes' entries follow their captions; numbers give them access keys.
    connect(m_viewMenu, &QMenu::aboutToShow, this, [w] {
        int number = 0;
        for (QDockWidget* dock : w->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
            // Docks without this property are skipped and use up no number: pane A, another dock,
            // pane C become "1 A" and "2 C". The caption is taken from the dock's title, not from
            // the entry, so numbers do not pile up from one opening to the next.
            if (dock->property("jotletPane").toBool()) {
                dock->toggleViewAction()->setText(AccessKeyed(++number, dock->windowTitle()));
            }
        }
    });
}

void DrawingMenus::CreateAddinsMenu() {
    m_addinsMenu = m_window.menuBar()->addMenu(tr("&Add-ons"));
    connect(m_addinsMenu, &QMenu::aboutToShow, this, [this] {
        m_addinsMenu->clear();
        int number = 0;
        for (const std::string& id : m_ui.Addins().ProgIds()) {
            // An add-in without a description is listed under its id.
            const std::string description = m_ui.Addins().Description(id);
            QAction* a = m_addinsMenu->addAction(AccessKeyed(
                ++number, QString::fromStdString(description.empty() ? id : description)));
            a->setToolTip(QString::fromStdString(id));
            const QString progId = QString::fromStdString(id);
            connect(a, &QAction::triggered, this, [this, progId] {
                // StartAddin gets only the id, so the application is told first which drawing
                // window the command came from.
                m_ui.App().Activate(m_window.CoreWindow());
                m_ui.StartAddin(progId);
            });
        }
        if (m_addinsMenu->isEmpty()) {
            m_addinsMenu->addAction(tr("(no add-ins installed)"))->setEnabled(false);
        }
    });
}

// F1 is the window's key for the manual; in a pane the add-in is offered the
// key first (HostUi's key routing), and one that takes it keeps it, so F1 in
// the notes pane still opens the notes' own help.
void DrawingMenus::CreateHelpMenu() {
    DrawingMainWindow* w = &m_window;
    QMenu* help = w->menuBar()->addMenu(tr("&Help"));
    QAction* manual = help->addAction(QIcon::fromTheme(QStringLiteral("help-contents")),
                                      tr("Jotlet Host &Manual"));
    // The object names let findChild reach these entries whatever language their text is in.
    manual->setObjectName(QStringLiteral("helpManual"));
    manual->setShortcut(QKeySequence::HelpContents);
    connect(manual, &QAction::triggered, this, [w] {
        const QString text = ManualText();
        // An empty text is the sign that reading failed; the message then names the program's own
        // file as the place it was read from.
        if (text.isEmpty()) {
            QMessageBox::warning(w, tr("Jotlet Host Manual"),
                                 tr("The manual could not be read from %1.")
                                     .arg(QCoreApplication::applicationFilePath()));
            return;
        }
        CreateManualDialog(w, text)->show();
    });
    QAction* addins = help->addAction(tr("&Add-ins..."));
    addins->setObjectName(QStringLiteral("helpAddins"));
    connect(addins, &QAction::triggered, this,
            [this, w] { CreateAddinsDialog(w, m_ui.Addins())->show(); });
    help->addSeparator();
    QAction* about = help->addAction(tr("&About Jotlet Host"));
    about->setObjectName(QStringLiteral("helpAbout"));
    // On macOS this role moves the entry to the application menu.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this,
            [w] { QMessageBox::about(w, tr("About Jotlet Host"), AboutText()); });
}

void DrawingMenus::UpdateActions(const host::HostWindow& window, const host::Drawing& drawing) {
    // The closed check comes first, so a closed window is not asked for its selection. With three
    // shapes selected, copy, duplicate and delete are on and rename is off; with one, all four are
    // on. Paste depends on the host's clipboard alone.
    const bool any = !window.IsClosed() && !window.SelectedShapes().empty();
    m_copy->setEnabled(any);
    m_duplicate->setEnabled(any);
    m_delete->setEnabled(any);
    m_rename->setEnabled(!window.IsClosed() && window.SelectedShapes().size() == 1);
    m_paste->setEnabled(!m_ui.App().Clipboard().empty());
    // Only the top steps' names: the lists can be long after a save into
    // many shapes.
    const bool canUndo = drawing.CanUndo();
    const bool canRedo = drawing.CanRedo();
    // The step's name is asked for only when there is a step: one called "Move" gives "Undo Move",
    // otherwise the entry reads "Can't Undo" and is disabled.
    m_undo->setEnabled(canUndo);
    m_undo->setText(canUndo ? tr("&Undo %1").arg(QString::fromStdString(drawing.UndoName()))
                            : tr("Can't &Undo"));
    m_redo->setEnabled(canRedo);
    m_redo->setText(canRedo ? tr("&Redo %1").arg(QString::fromStdString(drawing.RedoName()))
                            : tr("Can't &Redo"));
}

// Disabling the action also stops its shortcut. Save As has no such switch and stays available.
void DrawingMenus::SetSaveEnabled(bool enabled) {
    m_save->setEnabled(enabled);
}

void DrawingMenus::ShowViewCommands(const std::vector<host::HostWindow::ViewCommand>& commands) {
    for (QAction* a : m_viewCommandActions) {
        // Deleting a QAction takes it out of the menu too. The list holds dead pointers until the
        // clear() below, so nothing may use it in between.
        delete a;
    }
    m_viewCommandActions.clear();
    if (commands.empty()) {
        return;
    }
    // The separator belongs to the add-ins' group and is deleted with it, so an empty command list
    // leaves no double line.
    m_viewCommandActions.push_back(new QAction(m_viewMenu));
    m_viewCommandActions.back()->setSeparator(true);
    DrawingMainWindow* w = &m_window;
    for (const host::HostWindow::ViewCommand& command : commands) {
        auto* a = new QAction(QString::fromStdString(command.caption), m_viewMenu);
        a->setCheckable(true);
        // Setting the check in code does not emit triggered, so filling the menu runs no command.
        a->setChecked(command.checked);
        // The core turns the check over and says so through ViewCommandsChanged.
        connect(a, &QAction::triggered, this, [w, id = command.id] { w->RunViewCommand(id); });
        m_viewCommandActions.push_back(a);
    }
    for (QAction* a : m_viewCommandActions) {
        // Inserting each one before the same mark keeps their order: commands A and B end up as
        // Fit Page, separator, A, B, mark.
        m_viewMenu->insertAction(m_viewCommandsEnd, a);
    }
}

// The menu does not take ownership of an action handed to it, so the entry disappears when the
// action's owner deletes it. Its text is numbered the next time the View menu opens, if it is the
// toggle action of a marked dock.
void DrawingMenus::AddPaneEntry(QAction* toggle) {
    m_viewMenu->addAction(toggle);
}

}  // namespace hostui
