#pragma once

// The desktop face of the substitute host: one QMainWindow per drawing window
// of the host core, anchored panes as QDockWidgets, the idle notification,
// keystroke routing to add-ins, and the add-ins themselves. The core stays
// headless; this layer shows it and turns user actions into core operations,
// which raise the events add-ins hear.

#include "host/ui/AddinRegistry.h"

#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostWindow.h"
#include "host/core/WindowPresenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QDockWidget;

namespace hostui {

class DrawingMainWindow;

// The file dialogs' filter for drawings.
inline constexpr const char* kDrawingFileFilter = "Drawings (*.vsdx);;All files (*)";

class HostUi final : public QObject, public host::WindowPresenter {
    Q_OBJECT
  public:
    // Attaches itself as the application's presenter and save question.
    explicit HostUi(std::shared_ptr<host::HostApplication> app, QObject* parent = nullptr);
    ~HostUi() override;

    host::HostApplication& App() { return *m_app; }
    const std::shared_ptr<host::HostApplication>& AppPtr() const { return m_app; }
    AddinRegistry& Addins() { return m_addins; }

    // Opens a drawing in a new window, with progress for a large file. On
    // failure reports the reason through the error reporter and returns null.
    // A drawing another program holds is opened read-only when the user
    // agrees; one this user may not write is opened read-only.
    DrawingMainWindow* OpenFile(const QString& path);
    // The window showing a core drawing window; null when none.
    DrawingMainWindow* WindowFor(const host::HostWindow& window) const;
    std::vector<DrawingMainWindow*> Windows() const;

    // Creates the add-in class `progId` and connects it to the application.
    // Reports a failure and returns false.
    bool StartAddin(const QString& progId);
    // Loads the add-in libraries of the add-ons folders; returns the problems.
    QStringList LoadAddinFolders();

    // Asks the core to quit (save questions included); true when it did.
    bool Quit();

    // How the host asks before closing a changed drawing, and how it reports
    // errors. Defaults show message boxes; tests install scripted ones.
    void SetSaveQuestion(std::function<host::SaveAnswer(host::HostDocument&)> question);
    // Asked when a drawing with changes of its own changed on disk (see
    // host::DiskChangeAnswer); the default asks with a message box and a file
    // dialog for Save As.
    void SetDiskChangeQuestion(std::function<host::DiskChangeAnswer(host::HostDocument&)> question);
    // Asked before opening a drawing another program holds: true opens it
    // read-only, false leaves it closed.
    void SetReadOnlyQuestion(
        std::function<bool(const QString& path, const host::LockHolder&)> question);
    void SetErrorReporter(std::function<void(const QString& title, const QString& text)> reporter);
    void ReportError(const QString& title, const QString& text) const;

    // Recent files, most recent first (kept in the host's settings); files
    // that no longer exist are dropped from the list.
    QStringList RecentFiles() const;
    void NoteRecentFile(const QString& path);
    // Off for a run that no user made (a script taking a screenshot): the
    // drawings it opens stay out of the recent files.
    void SetRemembersRecentFiles(bool remembers) { m_remembersRecent = remembers; }

    // Raises VisioIsIdle now when something happened since the last idle.
    void RaiseIdleIfDue();

    // WindowPresenter
    hostapi::WindowHandle DrawingWindowOpened(host::HostWindow& window) override;
    hostapi::WindowHandle PaneAdded(host::HostWindow& pane) override;
    void CaptionChanged(host::HostWindow& window) override;
    void WindowStateChanged(host::HostWindow& window) override;
    void WindowRectChanged(host::HostWindow& window) override;
    void SelectionChanged(host::HostWindow& window) override;
    void WindowClosed(host::HostWindow& window) override;
    void DocumentReloaded(host::HostWindow& window) override;
    void PageShown(host::HostWindow& window) override;
    void ShapeShown(host::HostWindow& window, host::ShapeNode& shape) override;
    void OverlaysChanged(host::HostWindow& window) override;
    void ViewCommandsChanged(host::HostWindow& window) override;

  signals:
    void RecentFilesChanged();
    // The last drawing window went, other than by quitting: the program shows
    // its start window or ends, as a desktop program does.
    void LastDrawingWindowClosed();
    void AddinsChanged();
    // Emitted after VisioIsIdle was raised (tests wait on it).
    void IdleRaised();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    host::HostWindow* PaneOfWidget(QObject* object) const;

    std::shared_ptr<host::HostApplication> m_app;
    bool m_remembersRecent = true;
    AddinRegistry m_addins;
    std::vector<std::unique_ptr<hostapi::IAddin>> m_running;
    std::map<const host::HostWindow*, QPointer<DrawingMainWindow>> m_windows;
    std::function<host::SaveAnswer(host::HostDocument&)> m_question;
    std::function<host::DiskChangeAnswer(host::HostDocument&)> m_diskQuestion;
    std::function<bool(const QString&, const host::LockHolder&)> m_readOnlyQuestion;
    std::function<void(const QString&, const QString&)> m_reporter;
    bool m_quitting = false;
    bool m_busySinceIdle = true;
    bool m_inIdle = false;
    struct SeenKey {
        const void* event = nullptr;
        int type = 0;
        int key = 0;
        bool operator==(const SeenKey&) const = default;
    };
    SeenKey m_seen;                  // the key event offered last, to offer it once
    bool m_offered = false;          // a key was offered at its shortcut check...
    int m_offeredKey = 0;            // ...this one...
    bool m_offeredConsumed = false;  // ...with this answer
};

}  // namespace hostui
