/*
 * Shows the core's windows as Qt widgets and feeds user input back to the core. The core calls in
 * through the presenter methods, which look up the widget in m_windows and pass the change on;
 * opening, quitting and add-in start go the other way, into m_app. Questions to the user run
 * through replaceable functions that the constructor fills with message boxes. One event filter on
 * the whole application notes activity for the idle notification and offers keys pressed in a pane
 * to the core before Qt acts on them. The destructor undoes these attachments, since the core is
 * shared and may live longer.
 */
#include "host/ui/HostUi.h"

#include "host/ui/DesktopRecentList.h"
#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostSettings.h"
#include "host/ui/VirtualKeys.h"

#include "host/core/FileAttributes.h"
#include "platform/window/WindowRegistry.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <memory>

namespace hostui {
namespace {

const char* const kRecentKey = "RecentFiles";
// Opening a ninth file drops the one opened longest ago.
constexpr int kMaxRecent = 8;

}  // namespace

HostUi::HostUi(std::shared_ptr<host::HostApplication> app, QObject* parent)
    : QObject(parent), m_app(std::move(app)) {
    m_app->SetPresenter(this);
    // Escape or closing the box counts as Cancel, so a drawing is not discarded by dismissing the
    // question.
    m_question = [](host::HostDocument& doc) {
        const QString name = QFileInfo(QString::fromStdString(doc.Name())).fileName();
        QWidget* owner = QApplication::activeWindow();
        const auto answer = QMessageBox::warning(
            owner, tr("Jotlet Host"),
            tr("Do you want to save the changes you made to \"%1\"?").arg(name),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save) {
            return host::SaveAnswer::Save;
        }
        return answer == QMessageBox::Discard ? host::SaveAnswer::DontSave
                                              : host::SaveAnswer::Cancel;
    };
    m_reporter = [](const QString& title, const QString& text) {
        QMessageBox::warning(QApplication::activeWindow(), title, text);
    };
    // The core gets a forwarder, not the function itself: m_question is read at each call, so a
    // later SetSaveQuestion takes effect without registering again.
    m_app->SetSaveQuestion([this](host::HostDocument& doc) { return m_question(doc); });
    m_diskQuestion = [](host::HostDocument& doc) {
        const QString name = QFileInfo(QString::fromStdString(doc.Name())).fileName();
        QWidget* owner = QApplication::activeWindow();
        // A file that is gone cannot be read again: only saved, here or elsewhere.
        const bool gone = doc.FileGone();
        QMessageBox box(QMessageBox::Warning, tr("Jotlet Host"),
                        gone ? tr("\"%1\" was deleted, renamed or moved by another program "
                                  "since you opened it, and you have changes of your own.")
                                   .arg(name)
                             : tr("Another program changed \"%1\" since you opened it, and you "
                                  "have changes of your own.")
                                   .arg(name),
                        QMessageBox::NoButton, owner);
        box.setInformativeText(
            gone ? tr("Save As keeps the drawing under a name you choose. Save writes it "
                      "again as \"%1\".")
                       .arg(name)
                 : tr("Reload shows the file as it is now and drops your changes. Keep Mine "
                      "saves your version over it, with the notes and other user-defined "
                      "cells the other program changed in shapes you did not change; its "
                      "other changes are lost. Save As keeps both files."));
        // Stays null when the file is gone, as there is nothing to reload; the comparison after
        // exec() relies on that.
        QPushButton* reload =
            gone ? nullptr : box.addButton(tr("&Reload"), QMessageBox::DestructiveRole);
        QPushButton* keep =
            box.addButton(gone ? tr("&Save") : tr("&Keep Mine"), QMessageBox::AcceptRole);
        QPushButton* saveAs = box.addButton(tr("Save &As..."), QMessageBox::ActionRole);
        box.addButton(QMessageBox::Cancel);
        // Enter picks Save As, the choice that overwrites neither version.
        box.setDefaultButton(saveAs);
        box.exec();
        // Left as constructed when the user cancels the box, and also when Save As is chosen but
        // the file dialog is then dismissed.
        host::DiskChangeAnswer answer;
        // The null test matters: with no Reload button, a null clickedButton() would otherwise
        // compare equal and be taken for Reload.
        if (reload != nullptr && box.clickedButton() == reload) {
            answer.kind = host::DiskChangeAnswer::Reload;
        } else if (box.clickedButton() == keep) {
            answer.kind = host::DiskChangeAnswer::KeepMine;
        } else if (box.clickedButton() == saveAs) {
            const QString path = QFileDialog::getSaveFileName(owner, tr("Save Drawing As"),
                                                              QString::fromStdString(doc.Name()),
                                                              tr(kDrawingFileFilter));
            if (!path.isEmpty()) {
                answer.kind = host::DiskChangeAnswer::SaveAs;
                answer.path = path.toStdString();
            }
        }
        return answer;
    };
    // Unlike the save question, this one may be empty; the core then gets a default-constructed
    // answer.
    m_app->SetDiskChangeQuestion([this](host::HostDocument& doc) {
        return m_diskQuestion ? m_diskQuestion(doc) : host::DiskChangeAnswer{};
    });
    m_readOnlyQuestion = [](const QString& path, const host::LockHolder& holder) {
        QMessageBox box(
            QMessageBox::Question, tr("Jotlet Host"),
            tr("\"%1\" is locked by %2.")
                .arg(QFileInfo(path).fileName(), QString::fromStdString(holder.Describe())),
            QMessageBox::NoButton, QApplication::activeWindow());
        box.setInformativeText(
            tr("Open it read-only? You can save your changes under another "
               "name."));
        QPushButton* readOnly = box.addButton(tr("Open &Read-Only"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(readOnly);
        box.exec();
        // Anything but the read-only button, Escape included, means the drawing is not opened.
        return box.clickedButton() == readOnly;
    };

    // A filter on the application object sees events before their receivers do, which is what lets
    // a consumed key be withheld from both widgets and shortcuts.
    qApp->installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        // Idle: the loop is about to wait, after having had something to do.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &HostUi::RaiseIdleIfDue);
        // Waking from the wait counts as activity too, so idle is raised again when the loop next
        // runs out of work.
        connect(dispatcher, &QAbstractEventDispatcher::awake, this,
                [this] { m_busySinceIdle = true; });
    }
}

// Order matters: first no more events are filtered, then the add-ins disconnect while the
// presenter and windows still exist, then the core lets go of this object, and last the widgets
// are deleted.
HostUi::~HostUi() {
    qApp->removeEventFilter(this);
    // Each failure is swallowed on its own so the remaining add-ins still get their Disconnect; an
    // exception leaving a destructor would end the program.
    for (auto& addin : m_running) {
        try {
            addin->Disconnect();
        } catch (...) {
        }
    }
    m_running.clear();
    // The core holds a pointer to this object and functions that captured it. Others may share the
    // core through AppPtr(), so these must be cleared before this object is gone.
    m_app->SetPresenter(nullptr);
    m_app->SetSaveQuestion({});
    m_app->SetDiskChangeQuestion({});
    // A QPointer turns null when its widget was destroyed elsewhere, and deleting null does
    // nothing.
    for (auto& [window, view] : m_windows) {
        delete view.data();
    }
}

// The function must not be empty: the forwarder given to the core calls it without a check.
void HostUi::SetSaveQuestion(std::function<host::SaveAnswer(host::HostDocument&)> question) {
    m_question = std::move(question);
}

void HostUi::SetDiskChangeQuestion(
    std::function<host::DiskChangeAnswer(host::HostDocument&)> question) {
    m_diskQuestion = std::move(question);
}

// An empty function counts as a refusal: a locked drawing then stays closed.
void HostUi::SetReadOnlyQuestion(
    std::function<bool(const QString& path, const host::LockHolder&)> question) {
    m_readOnlyQuestion = std::move(question);
}

// An empty function silences error reports; the methods still return their failure values.
void HostUi::SetErrorReporter(std::function<void(const QString&, const QString&)> reporter) {
    m_reporter = std::move(reporter);
}

void HostUi::ReportError(const QString& title, const QString& text) const {
    if (m_reporter) {
        m_reporter(title, text);
    }
}

// Works out the read-only reason first, then lets the core open the drawing, which creates the
// widget through DrawingWindowOpened, and finally brings that widget to the front. A user who
// declines the read-only question gets null without an error report.
DrawingMainWindow* HostUi::OpenFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    try {
        // Read-only when another holds the drawing (if the user agrees) or
        // when this user may not write it; a drawing open here already is
        // only shown again.
        std::string readOnly;
        // QFileInfo's comparison asks whether both paths mean the same file, not whether the texts
        // match. A drawing already open here skips the lock check, so the user is not asked about
        // it.
        const bool open =
            std::any_of(m_app->Documents().begin(), m_app->Documents().end(), [&](const auto& d) {
                return QFileInfo(QString::fromStdString(d->Name())) == QFileInfo(absolute);
            });
        // A path that does not exist skips both checks and goes straight to Open, which is left to
        // deal with it.
        if (!open && QFileInfo::exists(absolute)) {
            // The lock is tested first; write permission is looked at only when nobody holds the
            // file. Either result ends up as the text given to SetReadOnly.
            if (std::optional<host::LockHolder> holder =
                    host::DrawingLock::HeldBy(absolute.toStdString())) {
                if (!m_readOnlyQuestion || !m_readOnlyQuestion(absolute, *holder)) {
                    return nullptr;
                }
                readOnly = "locked by " + holder->Describe();
            } else if (std::optional<std::string> problem =
                           host::WriteProblem(absolute.toStdString())) {
                readOnly = *problem;
            }
        }
        QProgressDialog progress(tr("Opening %1...").arg(QFileInfo(path).fileName()), QString(), 0,
                                 1000, QApplication::activeWindow());
        progress.setCancelButton(nullptr);
        // Files that open quickly show no dialog: it appears only when the work is expected to
        // outlast this many milliseconds.
        progress.setMinimumDuration(400);
        progress.setWindowModality(Qt::ApplicationModal);
        // Progress is scaled to thousandths: 3 of 4 gives 750. A finished count gives 1000 but is
        // held at 999, because reaching the maximum makes the dialog reset itself while Open may
        // still be working. A total of zero is skipped, which also avoids dividing by it. As the
        // dialog is modal, setValue processes events, so other handlers can run in the middle of
        // Open.
        auto doc = m_app->Open(absolute.toStdString(), [&](std::int64_t done, std::int64_t total) {
            if (total > 0) {
                progress.setValue(
                    static_cast<int>(std::clamp<std::int64_t>(done * 1000 / total, 0, 999)));
            }
        });
        progress.reset();
        // Set after Open, when the widget already exists; the UpdateTitle below lets the title
        // follow the new state.
        if (!readOnly.empty()) {
            doc->SetReadOnly(readOnly);
        }
        NoteRecentFile(QString::fromStdString(doc->Name()));
        auto window = doc->DrawingWindow();
        DrawingMainWindow* view = window ? WindowFor(*window) : nullptr;
        if (view != nullptr) {
            view->UpdateTitle();
            view->show();
            view->raise();
            view->activateWindow();
        }
        return view;
    } catch (const base::RuntimeError& e) {
        // A RuntimeError carries a description shown as it stands; other exceptions are wrapped in
        // a sentence that names the path.
        ReportError(tr("Open"), QString::fromStdString(e.Description()));
    } catch (const std::exception& e) {
        ReportError(tr("Open"),
                    tr("\"%1\" cannot be opened: %2").arg(path, QString::fromUtf8(e.what())));
    }
    return nullptr;
}

// Looks up by the address of the core window. Null can also mean that the entry is still there but
// its widget has been destroyed.
DrawingMainWindow* HostUi::WindowFor(const host::HostWindow& window) const {
    auto it = m_windows.find(&window);
    return it == m_windows.end() ? nullptr : it->second.data();
}

// The order follows the addresses of the core windows, not the order of opening, so callers must
// not read a sequence into it.
std::vector<DrawingMainWindow*> HostUi::Windows() const {
    std::vector<DrawingMainWindow*> out;
    for (const auto& [window, view] : m_windows) {
        if (view) {
            out.push_back(view.data());
        }
    }
    return out;
}

// The add-in joins m_running only after Connect returns. If Connect throws, the object is
// destroyed here and gets no Disconnect call at shutdown.
bool HostUi::StartAddin(const QString& progId) {
    try {
        std::unique_ptr<hostapi::IAddin> addin = m_addins.Create(progId.toStdString());
        addin->Connect(m_app);
        m_running.push_back(std::move(addin));
        return true;
    } catch (const base::RuntimeError& e) {
        ReportError(tr("Add-ons"), QString::fromStdString(e.Description()));
    } catch (const std::exception& e) {
        ReportError(tr("Add-ons"),
                    tr("The add-in \"%1\" failed: %2").arg(progId, QString::fromUtf8(e.what())));
    }
    return false;
}

QStringList HostUi::LoadAddinFolders() {
    QStringList problems;
    for (const QString& folder : AddinRegistry::AddonFolders()) {
        problems << m_addins.LoadFolder(folder);
    }
    // Sent even when some libraries had problems, since others may have loaded.
    emit AddinsChanged();
    return problems;
}

bool HostUi::Quit() {
    // Set before the core closes its windows, so that WindowClosed does not announce the last one
    // as closed by the user. Both ways of not quitting reset it, or later closings would go
    // unannounced.
    m_quitting = true;
    try {
        if (!m_app->Quit()) {
            m_quitting = false;
            return false;
        }
    } catch (const base::RuntimeError& e) {
        m_quitting = false;
        ReportError(tr("Quit"), QString::fromStdString(e.Description()));
        return false;
    }
    QApplication::quit();
    return true;
}

// Although const, this writes the settings when entries have vanished.
QStringList HostUi::RecentFiles() const {
    // Files that were moved or deleted since leave the list when it is shown.
    const std::unique_ptr<QSettings> settings = HostSettings();
    const QStringList stored = settings->value(QLatin1String(kRecentKey)).toStringList();
    QStringList present;
    for (const QString& path : stored) {
        if (QFileInfo::exists(path)) {
            present << path;
        }
    }
    // Comparing sizes is enough, because the new list is the stored one with entries left out:
    // five stored with two gone writes back three.
    if (present.size() != stored.size()) {
        settings->setValue(QLatin1String(kRecentKey), present);
    }
    return present;
}

void HostUi::NoteRecentFile(const QString& path) {
    if (!m_remembersRecent) {
        return;
    }
    const std::unique_ptr<QSettings> settings = HostSettings();
    QStringList list = settings->value(QLatin1String(kRecentKey)).toStringList();
    // Removing before prepending keeps a path from appearing twice: reopening the fifth of eight
    // moves it to the front and the list stays at eight. Paths are compared as text, so two
    // spellings of one file are two entries.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kMaxRecent) {
        list.removeLast();
    }
    settings->setValue(QLatin1String(kRecentKey), list);
    // The desktop's own list too, for its file choosers; a list it cannot
    // read stays as it is and the drawing is only in ours.
    RecordInDesktopRecentList(path);
    emit RecentFilesChanged();
}

// Runs each time the event loop is about to wait. m_inIdle stops a second entry when an idle
// handler runs an event loop of its own, such as a dialog.
void HostUi::RaiseIdleIfDue() {
    if (!m_busySinceIdle || m_inIdle) {
        return;
    }
    // Cleared before the call, so activity noted while the handler runs is not wiped afterwards.
    m_busySinceIdle = false;
    m_inIdle = true;
    try {
        m_app->Idle();
    } catch (...) {
        // An add-in's idle handler failing is its own business.
    }
    // Reached after a failed handler too, because the exception was caught; otherwise idle would
    // not be raised again.
    m_inIdle = false;
    emit IdleRaised();
}

hostapi::WindowHandle HostUi::DrawingWindowOpened(host::HostWindow& window) {
    auto* view = new DrawingMainWindow(*this, window);
    // Registered before show() and the calls into the core, so that presenter calls they cause
    // find the widget. While the widget's constructor runs, WindowFor does not yet know it.
    m_windows[&window] = view;
    view->show();
    const hostapi::WindowHandle handle = platform::HandleOf(view);
    // The first window becomes the application's main window and stays so when more open. A later
    // one takes over only if the recorded handle is zero or no longer belongs to a widget.
    if (m_app->WindowHandle32() == 0 || platform::WidgetOf(m_app->WindowHandle32()) == nullptr) {
        m_app->SetMainWindowHandle(handle);
    }
    return handle;
}

// A zero handle means that the pane has no owner or that its owner has no widget here.
hostapi::WindowHandle HostUi::PaneAdded(host::HostWindow& pane) {
    DrawingMainWindow* view = pane.Owner() != nullptr ? WindowFor(*pane.Owner()) : nullptr;
    if (view == nullptr) {
        return 0;
    }
    return platform::HandleOf(view->AddPane(pane));
}

// An owner marks a pane: the change then goes to the owner's widget. A window without one is a
// drawing window with its own entry in m_windows. The state, rectangle and close notifications
// tell them apart the same way.
void HostUi::CaptionChanged(host::HostWindow& window) {
    if (window.Owner() != nullptr) {
        if (DrawingMainWindow* view = WindowFor(*window.Owner())) {
            view->ApplyPaneCaption(window);
        }
    } else if (DrawingMainWindow* view = WindowFor(window)) {
        view->UpdateTitle();
    }
}

// State changes of a drawing window itself are ignored; just panes follow them.
void HostUi::WindowStateChanged(host::HostWindow& window) {
    if (window.Owner() != nullptr) {
        if (DrawingMainWindow* view = WindowFor(*window.Owner())) {
            view->ApplyPaneState(window);
        }
    }
}

void HostUi::WindowRectChanged(host::HostWindow& window) {
    if (window.Owner() != nullptr) {
        if (DrawingMainWindow* view = WindowFor(*window.Owner())) {
            view->ApplyPaneRect(window);
        }
    } else if (DrawingMainWindow* view = WindowFor(window)) {
        std::int32_t l = 0, t = 0, w = 0, h = 0;
        window.GetWindowRect(l, t, w, h);
        view->setGeometry(l, t, w, h);
    }
}

// Here and in the similar notifications below, the window is looked up directly. A pane is not a
// key in m_windows, so a call for one does nothing.
void HostUi::SelectionChanged(host::HostWindow& window) {
    if (DrawingMainWindow* view = WindowFor(window)) {
        view->ShowSelection();
    }
}

void HostUi::DocumentReloaded(host::HostWindow& window) {
    if (DrawingMainWindow* view = WindowFor(window)) {
        view->ModelReloaded();
    }
}

void HostUi::PageShown(host::HostWindow& window) {
    if (DrawingMainWindow* view = WindowFor(window)) {
        view->ShowModelPage(window.PageIndex());
    }
}

void HostUi::ShapeShown(host::HostWindow& window, host::ShapeNode& shape) {
    if (DrawingMainWindow* view = WindowFor(window)) {
        view->ShowShape(shape);
    }
}

void HostUi::OverlaysChanged(host::HostWindow& window) {
    if (DrawingMainWindow* view = WindowFor(window)) {
        view->OverlaysChanged();
    }
}

void HostUi::ViewCommandsChanged(host::HostWindow& window) {
    if (DrawingMainWindow* view = WindowFor(window)) {
        view->ViewCommandsChanged();
    }
}

// A closed pane leaves its owner's widget and nothing more. A closed drawing window loses its
// entry and its widget, and may be the last one.
void HostUi::WindowClosed(host::HostWindow& window) {
    if (window.Owner() != nullptr) {
        if (DrawingMainWindow* view = WindowFor(*window.Owner())) {
            view->RemovePane(window);
        }
        return;
    }
    auto it = m_windows.find(&window);
    if (it == m_windows.end()) {
        return;
    }
    // Copied out because erasing destroys the entry. The entry goes first, so calls back from
    // CoreClosed or hide can no longer reach this widget through the map.
    QPointer<DrawingMainWindow> view = it->second;
    m_windows.erase(it);
    if (view) {
        view->CoreClosed();
        view->hide();
        // Deletion waits for the event loop, as the close may have started in one of the widget's
        // own event handlers.
        view->deleteLater();
    }
    // Documents can remain open without a window; the main window handle is cleared only when both
    // are gone.
    if (m_windows.empty() && m_app->Documents().empty()) {
        m_app->SetMainWindowHandle(0);
    }
    if (m_windows.empty() && !m_quitting) {
        emit LastDrawingWindowClosed();
    }
}

// Climbs the parent chain to the nearest dock marked as a pane, stepping over unmarked docks, then
// finds the core pane whose dock that is. Null means the object is not a widget in a live pane.
host::HostWindow* HostUi::PaneOfWidget(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        auto* dock = qobject_cast<QDockWidget*>(o);
        if (dock == nullptr || !dock->property("jotletPane").toBool()) {
            continue;
        }
        // A dialog or message box opened from the pane is a window of its own
        // (its parent is in the pane, its keys are not): only widgets in the
        // dock's own window belong to the pane, floating or docked.
        if (widget->window() != dock->window()) {
            return nullptr;
        }
        for (const auto& [window, view] : m_windows) {
            if (!view || window->IsClosed()) {
                continue;
            }
            for (const auto& pane : window->Panes()) {
                if (view->DockOf(*pane) == dock) {
                    return pane.get();
                }
            }
        }
        // The search ends at the first marked dock; one that matches no pane does not send it on
        // to outer parents.
        return nullptr;
    }
    return nullptr;
}

// First notes activity for the idle notification, then offers key presses in a pane to the core.
// Returning true stops the event; the other paths let Qt deliver it as usual.
bool HostUi::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    switch (type) {
        // Work that makes the next quiet moment an idle one; repaints and layout
        // (which an idle handler may cause itself) do not.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Timer:
        case QEvent::MetaCall:
        case QEvent::Close:
        case QEvent::Drop:
            // Events during an idle handler do not count, or a handler that starts timers or posts
            // calls would keep bringing on the next idle.
            if (!m_inIdle) {
                m_busySinceIdle = true;
            }
            break;
        default:
            break;
    }
    if (type == QEvent::KeyRelease) {
        // Forgetting the last key lets the same key be offered again on its next press, even if
        // the new event object happens to reuse the old address.
        m_seen = {};
        m_offered = false;
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    // The filter also sees key events sent to objects that are not widgets, such as native window
    // objects; these are passed on without an offer.
    host::HostWindow* pane = watched->isWidgetType() ? PaneOfWidget(watched) : nullptr;
    if (pane == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // F6 and Shift+F6 move the keys between the drawing and its panes: they
    // are the host's and never offered, so the keys can always leave a pane.
    if (key->key() == Qt::Key_F6 &&
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
        return QObject::eventFilter(watched, event);
    }
    // A key event travels up the parent chain while ignored: offer it once.
    const SeenKey seen{event, static_cast<int>(type), key->key()};
    // Qt passes the same event object to each parent in turn, so address, type and key together
    // recognise it. The type keeps the shortcut check and the press that follows it apart.
    if (seen == m_seen) {
        return QObject::eventFilter(watched, event);
    }
    m_seen = seen;
    // One keystroke in a pane can arrive twice: first as ShortcutOverride, then as KeyPress. The
    // answer from the first is reused for the second, so add-ins hear one press once. A press of a
    // different key does not match and is offered anew.
    if (type == QEvent::KeyPress && m_offered && m_offeredKey == key->key()) {
        // Already offered at the shortcut check that came before this press.
        m_offered = false;
        if (m_offeredConsumed) {
            key->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    const std::uint32_t vk = VirtualKeyOf(key->key());
    // Keys without a virtual key code cannot be expressed in the message, so they go straight to
    // Qt.
    if (vk == 0) {
        return QObject::eventFilter(watched, event);
    }
    hostapi::KeystrokeMessage msg;
    msg.message = hostapi::visKeyDownMessage;
    msg.wParam = vk;
    msg.lParam = 1;
    msg.hwnd = pane->WindowHandle32();
    bool consumed = false;
    try {
        consumed = m_app->Keystroke(msg);
    } catch (...) {
        // A failing handler counts as not having used the key, so typing in the pane still works.
        consumed = false;
    }
    // Remembered whether consumed or not, since a refused key must not be offered again at its
    // press either.
    if (type == QEvent::ShortcutOverride) {
        m_offered = true;
        m_offeredKey = key->key();
        m_offeredConsumed = consumed;
    }
    if (consumed) {
        // Keeps host shortcuts from firing and the widget from seeing the key.
        key->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace hostui
