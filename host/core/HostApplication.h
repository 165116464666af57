#pragma once

// The substitute host's application object: the root of its object model
// (the hostapi interfaces implemented over Drawing), holding the open
// documents and the active window, the undo scopes add-ins open, and the
// host's own open, quit, idle and keystrokes that raise the application
// events. Headless: a UI attaches a WindowPresenter to show the windows and
// the questions (HostQuestions.h) to ask before closing or saving over a
// drawing.
//
// One object per document, window and shape, so handles compare equal.
// Operations on a closed document or window or a deleted shape throw
// base::RuntimeError with HostError::ObjectDeleted. Events are delivered
// synchronously, in order.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/core/DocumentFile.h"
#include "host/core/Drawing.h"
#include "host/core/EventList.h"
#include "host/core/HostQuestions.h"
#include "hostapi/HostApi.h"

namespace host {

class HostDocument;
class HostWindow;
class WindowPresenter;

class HostApplication final : public hostapi::IApplication,
                              public std::enable_shared_from_this<HostApplication> {
  public:
    static std::shared_ptr<HostApplication> Create();
    ~HostApplication() override;

    std::uint64_t Advise(hostapi::ApplicationEvents* sink) override;
    void Unadvise(std::uint64_t cookie) noexcept override;
    std::shared_ptr<hostapi::IDocument> ActiveDocument() override;
    std::shared_ptr<hostapi::IWindow> ActiveWindow() override;
    std::shared_ptr<hostapi::IWindows> Windows() override;
    hostapi::WindowHandle WindowHandle32() override;
    std::int32_t BeginUndoScope(const std::string& name) override;
    void EndUndoScope(std::int32_t scopeId, bool commit) override;

    // --- host side ---
    // Opens a drawing with its drawing window, which becomes active. Throws
    // base::RuntimeError naming the file and the problem. A `content` less
    // than whole is for readers of those cells (see ShapeContent): such a
    // document is not drawn and cannot be saved. A drawing already open is
    // given back as it was opened, whatever `content` asks.
    std::shared_ptr<HostDocument> Open(const std::string& path, const Progress& progress = {},
                                       PackageLimits limits = {}, const ShapeContent& content = {});
    const std::vector<std::shared_ptr<HostDocument>>& Documents() const { return m_documents; }
    std::vector<std::shared_ptr<HostWindow>> DrawingWindows() const;
    void Activate(HostWindow& window);
    // Asks to close every document (close query, save question); when none
    // cancels, raises BeforeQuit and closes them. Returns false when cancelled.
    bool Quit();
    // Raises VisioIsIdle, then closes the documents' implicit add-in steps.
    void Idle();
    // Offers a keystroke to the add-ins first; true when one consumed it.
    bool Keystroke(const hostapi::KeystrokeMessage& message);

    void SetPresenter(WindowPresenter* presenter) { m_presenter = presenter; }
    WindowPresenter* Presenter() const { return m_presenter; }
    // Without a question, closing a changed drawing is cancelled (nothing is lost).
    void SetSaveQuestion(SaveQuestion question) { m_question = std::move(question); }
    // Without one, saving over a file changed on disk throws (nothing is lost).
    void SetDiskChangeQuestion(DiskChangeQuestion question) {
        m_diskQuestion = std::move(question);
    }
    // How long a save waits for another holder of the drawing's lock.
    void SetLockWait(std::chrono::milliseconds wait) { m_lockSettings.wait = wait; }
    std::chrono::milliseconds LockWait() const { return m_lockSettings.wait; }
    // The program named in the lock files this application writes.
    void SetProgramName(std::string name) { m_lockSettings.program = std::move(name); }
    const std::string& ProgramName() const { return m_lockSettings.program; }
    void SetMainWindowHandle(hostapi::WindowHandle handle) { m_mainHandle = handle; }
    // A handle for a window that has no native one (headless).
    hostapi::WindowHandle NewHandle() { return ++m_lastHandle; }
    // The copied shapes (Copy/Paste between windows of this application).
    std::string& Clipboard() { return m_clipboard; }

  private:
    friend class HostDocument;
    friend class HostWindow;
    HostApplication() = default;
    void Forget(HostDocument& document);

    std::vector<std::shared_ptr<HostDocument>> m_documents;
    std::weak_ptr<HostWindow> m_active;
    WindowPresenter* m_presenter = nullptr;
    SaveQuestion m_question;
    DiskChangeQuestion m_diskQuestion;
    // Read by the documents' files at each use.
    LockSettings m_lockSettings;
    hostapi::WindowHandle m_mainHandle = 0;
    hostapi::WindowHandle m_lastHandle = 0x10000;
    std::string m_clipboard;
    struct Scope {
        std::int32_t id;
        std::string name;
    };
    std::vector<Scope> m_scopes;
    std::int32_t m_nextScope = 0;
    EventList<hostapi::ApplicationEvents> m_sinks;
};

}  // namespace host
