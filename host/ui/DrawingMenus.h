#pragma once

// The menus of a drawing window (File, Edit, View, Add-ons, Help) and their
// actions. The commands are the window's own (DrawingMainWindow's public
// menu commands); this class builds the menus into the window's menu bar,
// keeps their entries up to date with what the window says, and fills the
// lists (recent files, add-ins, panes, the add-ins' View commands) each time
// a menu is about to show.

#include "host/core/HostApplication.h"
#include "host/core/HostWindow.h"

#include <QObject>

#include <vector>

class QAction;
class QMenu;

namespace hostui {

class DrawingMainWindow;
class HostUi;

class DrawingMenus final : public QObject {
    Q_OBJECT
  public:
    // Builds the menus into `window`'s menu bar; a child of the window.
    DrawingMenus(DrawingMainWindow& window, HostUi& ui);

    QAction* Undo() const { return m_undo; }
    QAction* Redo() const { return m_redo; }

    // Enables the commands that apply to the selection, the clipboard and
    // the undo steps of `drawing`, and names the undo steps.
    void UpdateActions(const host::HostWindow& window, const host::Drawing& drawing);
    void SetSaveEnabled(bool enabled);
    // Shows the add-ins' commands in the View menu, in place of those shown.
    void ShowViewCommands(const std::vector<host::HostWindow::ViewCommand>& commands);
    // The View menu's entry that shows or hides a pane.
    void AddPaneEntry(QAction* toggle);

  private:
    void CreateFileMenu();
    void CreateEditMenu();
    void CreateShapeSteps(QMenu* edit);
    void CreateViewMenu();
    void CreateAddinsMenu();
    void CreateHelpMenu();

    DrawingMainWindow& m_window;
    HostUi& m_ui;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_addinsMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_viewCommandsEnd = nullptr;  // the add-ins' commands go before it
    std::vector<QAction*> m_viewCommandActions;
    QAction* m_save = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_duplicate = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_rename = nullptr;
};

}  // namespace hostui
