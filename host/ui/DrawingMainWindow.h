#pragma once

// One drawing window of the host core shown as a Qt main window: page tabs,
// the drawing view, the File / Edit / View / Add-ons menus (DrawingMenus),
// and the anchored panes of that drawing window as dock widgets.

#include "host/ui/DrawingView.h"

#include "host/render/DrawingParts.h"

#include "host/core/Drawing.h"
#include "host/core/HostDocument.h"
#include "host/core/HostWindow.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QTabBar;
class QTimer;

class QMimeData;

namespace hostui {

class DrawingMenus;
class HostUi;

// The drawings among the URLs a drag brings: local files of the kinds the
// host opens (.vsdx, .vsdm, .vstx, .vstm, in any case). Empty when none.
QStringList DroppedDrawings(const QMimeData* data);

class DrawingMainWindow final : public QMainWindow, private host::DrawingObserver {
    Q_OBJECT
  public:
    DrawingMainWindow(HostUi& ui, host::HostWindow& window);
    ~DrawingMainWindow() override;

    host::HostWindow& CoreWindow() { return *m_window; }
    host::HostDocument& CoreDocument() { return *m_document; }
    DrawingView* View() const { return m_view; }
    QTabBar* PageTabs() const { return m_tabs; }

    // Anchored panes. AddPane returns the client area an add-in fills.
    QWidget* AddPane(host::HostWindow& pane);
    QDockWidget* DockOf(const host::HostWindow& pane) const;
    void ApplyPaneCaption(host::HostWindow& pane);
    void ApplyPaneState(host::HostWindow& pane);
    void ApplyPaneRect(host::HostWindow& pane);
    void RemovePane(host::HostWindow& pane);

    // Shows the core's selection; called when it changes.
    void ShowSelection();
    // The core's shape overlays changed: shown once the burst is over.
    void OverlaysChanged();
    // The add-ins' View menu commands changed: the menu shows them again.
    void ViewCommandsChanged();
    // Scrolls the view to a shape of the shown page.
    void ShowShape(host::ShapeNode& shape);
    // Rebuilds the page's picture from the model now (normally deferred).
    void RefreshPage();
    // The page tab shown, as an index into the model's pages.
    std::size_t ModelPageIndex() const;
    void ShowModelPage(std::size_t modelIndex);
    // The title (caption, read-only, changed) and the file's state in the
    // status bar (read-only, locked by another program).
    void UpdateTitle();
    // Lets the window go without asking again (the core closed it).
    void CoreClosed();
    // The document was read again from its file: shows its new model.
    void ModelReloaded();
    // Reads the drawing again when another program changed it and nothing
    // here would be lost, else asks (the core's disk-change question); the
    // window does it whenever it gains focus, and while it is the active
    // window, soon after the file or its folder changed.
    void CheckDisk();

    // Menu commands, public so that tests and the keyboard reach the same code.
    void SaveDocument();
    bool SaveDocumentAs(const QString& path);
    // Writes the page shown as a picture (PNG, PDF or SVG, by the name's end).
    void ExportPage(const QString& path);
    void DeleteSelection();
    void RenameSelection(const QString& name);
    void CopySelection();
    void PasteClipboard();
    void DuplicateSelection();
    void SelectAll();
    // Moves the keyboard focus from the drawing to the first visible pane,
    // from there to the next, and from the last back to the drawing
    // (`backwards`: the other way round). Each pane gets the keys where it
    // last had them.
    void MoveFocusToPane(bool backwards);
    void Undo();
    void Redo();
    // An add-in's command of the View menu was chosen.
    void RunViewCommand(std::int32_t id);
    // Reactions to model changes are gathered and made once the burst is
    // over; these make what is pending now.
    void FlushPendingChanges();
    QAction* UndoAction();
    QAction* RedoAction();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Drawings dropped on the window open as File > Open opens them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // DrawingObserver
    void ShapeChanged(host::ShapeNode& shape) override;
    void PageShapesChanged(host::Page& page) override;
    void UndoStackChanged() override;

    void BindModel();
    void ConnectView();
    void UpdateActions();
    void UpdateStatus();
    void ReportPaneRect(QDockWidget* dock);
    void ReportWindowRect();
    void ScheduleFlush();
    void RememberLooks(const host::Page* page);
    void Guard(const QString& title, const std::function<void()>& action);
    host::Page* CurrentPage() const;
    void ApplyOverlays();

    HostUi& m_ui;
    std::shared_ptr<host::HostWindow> m_window;
    std::shared_ptr<host::HostDocument> m_document;
    host::Drawing* m_drawing;
    std::unique_ptr<render::DrawingParts> m_parts;
    std::vector<std::size_t> m_tabToModel;  // tab index -> model page index

    DrawingView* m_view = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_statusShapes = nullptr;
    QLabel* m_statusZoom = nullptr;
    QTimer* m_refresh = nullptr;  // the pending reactions, once the burst is over
    QElapsedTimer m_sinceFlush;
    DrawingMenus* m_menus = nullptr;  // a child of the window

    std::map<const host::HostWindow*, QPointer<QDockWidget>> m_docks;
    std::map<QDockWidget*, std::shared_ptr<host::HostWindow>> m_paneOfDock;
    // What the last flush has yet to do.
    bool m_pageDirty = false;
    bool m_titleDirty = false;
    bool m_actionsDirty = false;
    bool m_overlaysDirty = false;
    std::vector<host::ShapeNode*> m_changedShapes;  // may repeat; checked against m_looks
    // How each shape of the shown page looked when its picture was built: a
    // change that leaves every look as it was (a note, a name) keeps the picture.
    std::unordered_map<const host::ShapeNode*, std::uint64_t> m_looks;
    bool m_coreClosed = false;
    bool m_checkingDisk = false;
    // Watches the drawing's file and its folder (a save by another program
    // may replace the file); a burst of changes is looked at once.
    QFileSystemWatcher* m_fileWatch = nullptr;
    QTimer* m_fileSettled = nullptr;
    QString m_watchedPath;
    void WatchFile();
    QLabel* m_statusFile = nullptr;
    bool m_applyingRect = false;
};

}  // namespace hostui
