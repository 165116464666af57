/*
 * Runs one notes session for the host's active document: Display creates the event sinks, the
 * notes window and the badges, and CleanUp takes them down. In between, host events drive it: the
 * sinks call the forwarders here, keystrokes become button calls on the notes window, and a
 * closing pane raises a flag that VisioIsIdle turns into CleanUp. Options are loaded before the
 * notes window is built and stored as the first step of CleanUp. Several events and the destructor
 * can all lead to CleanUp, so its steps cope with parts that are already gone.
 */
#include "addin/Application.h"

#include "addin/Document.h"
#include "addin/ViewControl.h"
#include "addin/Window.h"
#include "addin/modVisioOperations.h"
#include "addin/modWinAPI.h"
#include "find/frmFindReplace.h"
#include "overview/NotesOverview.h"
#include "window/frmJotNotesMain.h"

#include "notes/modGeneral.h"
#include "overview/BadgeController.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/pointer/MousePointer.h"
#include "resources/StringTable.h"
#include "settings/OptionSettings.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"
#include "support/modHtmlHelpFunctions.h"

namespace jotlet {

using modErrorHandling::IgnoringErrors;
using modErrorHandling::Trapped;
using modGlobalConstants::g_sAppTitle;

namespace {

constexpr int kMsgOkInformation = 64;

}  // namespace

// Constructor and destructor are defined here because the unique_ptr members need the complete
// Document, Window and BadgeController, which the header only declares.
Application::Application() = default;

Application::~Application() {
    CleanUp();
}

void Application::Display(std::shared_ptr<hostapi::IApplication> ovAppVisio) {
    Trapped("Application", "Initialize", [&] {
        modGeneral::LoadGlobalStrings();
        // The parameter is empty after the move, so the check and all later steps use the member.
        m_ovAppVisio = std::move(ovAppVisio);
        if (!m_ovAppVisio) {
            throw base::RuntimeError(hostapi::HostError::BadArgument, "No host application.");
        }
        auto document = m_ovAppVisio->ActiveDocument();
        if (!document) {
            platform::MessageBox().Show(resources::LoadResString(1110), kMsgOkInformation,
                                        g_sAppTitle, m_ovAppVisio->WindowHandle32());
            return;
        }
        m_doWeNeedToSaveChanges = false;
        m_doWeNeedToShutDown = false;
        m_didTheUserCloseTheDocument = false;
        // Must come before the notes window is created, because that window is given this
        // controller and can ask it for the text storage format.
        GetOptionSettingsFromTheRegistry();
        if (IsNotesWindowAlreadyOpen(document)) {
            platform::MessageBox().Show(resources::LoadResString(1109), kMsgOkInformation,
                                        g_sAppTitle, m_ovAppVisio->WindowHandle32());
            return;
        }
        // Stays null when there is no active window, no selection or an empty one.
        // Window::SelectionChanged likewise passes null for nothing selected.
        std::shared_ptr<hostapi::ISelection> selection;
        if (auto active = m_ovAppVisio->ActiveWindow()) {
            auto candidate = active->Selection();
            if (candidate && candidate->Count() > 0) {
                selection = std::move(candidate);
            }
        }
        // Both sinks keep a plain pointer to this controller, so they must not outlive it; CleanUp
        // destroys them.
        m_documentSink = std::make_unique<Document>();
        m_documentSink->Initialize(this, document);
        m_windowSink = std::make_unique<Window>();
        m_windowSink->Initialize(this, document);
        m_notesWindow = new window::frmJotNotesMain();
        m_notesWindow->InitializeFormForDisplay(this, document, selection, true);
        // The QPointer turns null if the window was destroyed while it was being initialized; then
        // no badges are started.
        if (m_notesWindow) {
            ShowBadges(document);
        }
    });
}

// Being static, this can run without any Display before it, so it loads the global strings itself.
void Application::OpenNotesOverview(const std::shared_ptr<hostapi::IApplication>& app) {
    modGeneral::LoadGlobalStrings();
    overview::NotesOverview::Open(app);
}

void Application::CloseNotesOverviews() {
    overview::NotesOverview::CloseAll();
}

void Application::ShowBadges(const std::shared_ptr<hostapi::IDocument>& document) {
    auto drawingWindow = modVisioOperations::GetDrawingWindowFromDocument(document);
    if (!drawingWindow) {
        return;
    }
    m_badges = std::make_unique<overview::BadgeController>(drawingWindow, settings::NoteBadges());
    m_badges->OnEnabledChanged([](bool show) { settings::SetNoteBadges(show); });
    // The callback captures this controller, so the badges must go before it does. With the notes
    // window gone, it answers note 1.
    m_badges->SetCurrentNote([this] { return m_notesWindow ? m_notesWindow->CurrentNote() : 1; });
}

// The one null check behind the forwarders and the key handling: a missing window becomes an
// exception instead of a null dereference.
window::frmJotNotesMain& Application::RequireNotesWindow() const {
    if (!m_notesWindow) {
        throw base::RuntimeError(91, "Object variable or With block variable not set");
    }
    return *m_notesWindow;
}

void Application::ShowMainForm() {
    RequireNotesWindow().Display();
}

void Application::AskUserToSaveChanges() {
    RequireNotesWindow().AskUserToSaveChanges();
}

void Application::SaveChanges() {
    RequireNotesWindow().SaveChanges();
}

void Application::RefreshMainForm(std::shared_ptr<hostapi::ISelection> ovSelection) {
    RequireNotesWindow().RefreshForm(nullptr, std::move(ovSelection), false);
}

// The host counts panes from 1. ViewControl captions its pane with g_sAppTitle, so finding that
// pane depends on string 101 holding the same text.
bool Application::IsNotesWindowAlreadyOpen(const std::shared_ptr<hostapi::IDocument>& document) {
    auto drawingWindow = modVisioOperations::GetDrawingWindowFromDocument(document);
    if (!drawingWindow) {
        throw base::RuntimeError(91, "The document has no drawing window.");
    }
    auto panes = drawingWindow->Windows();
    const QString title = resources::LoadResString(101);
    const std::int16_t count = panes->Count();
    for (std::int16_t i = 1; i <= count; ++i) {
        if (QString::fromStdString(panes->Item(i)->Caption()) == title) {
            return true;
        }
    }
    return false;
}

// The caller owns the returned pane, which keeps a plain pointer to this controller and so must
// not be used after it.
std::unique_ptr<window::INotesPane> Application::ShowFormAsFlyout(
    const std::shared_ptr<hostapi::IDocument>& ovDocument, QWidget* form) {
    auto pane = std::make_unique<ViewControl>();
    pane->ShowFormAsFlyout(this, ovDocument, form);
    return pane;
}

// Each step has its own IgnoringErrors, so one that fails does not keep the following ones from
// running.
void Application::CleanUp() {
    IgnoringErrors([&] { SaveOptionSettingsToTheRegistry(); });
    // Cleared after the save, so a second run, such as the destructor's after BeforeQuit, stores
    // nothing.
    m_optionsLoaded = false;
    IgnoringErrors([&] { find::frmFindReplace::UnloadDefault(); });
    IgnoringErrors([&] {
        if (m_notesWindow) {
            m_notesWindow->CloseTheForm();
        }
    });
    IgnoringErrors([&] { m_badges.reset(); });
    // The sinks go before the notes window is deleted, because their handlers call into it through
    // this controller.
    IgnoringErrors([&] { m_windowSink.reset(); });
    IgnoringErrors([&] { m_documentSink.reset(); });
    IgnoringErrors([&] { m_ovAppVisio.reset(); });
    IgnoringErrors([&] {
        // The widget may already be gone by now, for example with a parent that was destroyed; the
        // QPointer is then null and a second delete is avoided.
        if (m_notesWindow) {
            delete m_notesWindow.data();
        }
        m_notesWindow = nullptr;
    });
}

void Application::GetOptionSettingsFromTheRegistry() {
    m_optionsLoaded = true;
    settings::GetOptionSettingsFromTheRegistry(*this);
}

void Application::SaveOptionSettingsToTheRegistry() {
    // A controller that never loaded the option (no document was open, or
    // clean-up already ran) holds only the default: storing it would
    // overwrite the user's choice.
    if (!m_optionsLoaded) {
        return;
    }
    settings::SaveOptionSettingsToTheRegistry(*this);
}

// Documents are matched by name, and the close of one with another name leaves the session
// running. After a clean-up there is no sink, so the test stops at its first operand.
void Application::BeforeDocumentClose(hostapi::IDocument& document) {
    if (m_documentSink && m_documentSink->VisioDocument() &&
        document.Name() == m_documentSink->VisioDocument()->Name()) {
        CleanUp();
    }
}

void Application::BeforeQuit(hostapi::IApplication&) {
    CleanUp();
}

// Does the clean-up that ViewControl::BeforeWindowClosed puts off: that handler runs while the
// pane is still closing, and CleanUp deletes the form shown in it. If
// Document::DocumentCloseCanceled clears the flag before the host is idle, nothing is taken down.
void Application::VisioIsIdle(hostapi::IApplication&) {
    if (m_doWeNeedToShutDown) {
        // Asked while the pane still shows the note, before it closes.
        if (m_notesWindow) {
            IgnoringErrors([&] { m_notesWindow->AskUserToSaveChanges(); });
        }
        CleanUp();
    }
    platform::MousePointer().SetMousePointer(platform::vbDefault);
}

bool Application::IsOwnPane(hostapi::WindowHandle pane) const {
    if (!m_notesWindow || !m_notesWindow->FlyOut()) {
        return false;
    }
    const auto window = m_notesWindow->FlyOut()->AnchoredWindow();
    return window && window->WindowHandle32() == pane;
}

// Returning true tells the host that the key was handled here. The result is set only after an
// action returns, so an action that throws is not reported as handled.
bool Application::OnKeystrokeMessageForAddon(const hostapi::KeystrokeMessage& msg) {
    bool result = false;
    Trapped("Application", "m_ovAppVisio_OnKeystrokeMessageForAddon", [&] {
        if (msg.message != hostapi::visKeyDownMessage) {
            return;
        }
        // A message with hwnd 0 names no pane and is accepted.
        if (msg.hwnd != 0 && !IsOwnPane(msg.hwnd)) {
            return;  // a key of another add-in's pane, or of another drawing's
        }
        const auto key = static_cast<int>(msg.wParam);
        switch (key) {
            case 0x2E:  // Delete
                RequireNotesWindow().ButtonDelete();
                result = true;
                break;
            case 0x70:  // F1
                modHtmlHelpFunctions::ShowHelpContents();
                result = true;
                break;
            case 0x72:  // F3
                RequireNotesWindow().ButtonFindNextClick();
                result = true;
                break;
            case 0x76:  // F7
                RequireNotesWindow().ButtonSpellCheckerClick();
                result = true;
                break;
            // The remaining function keys, F2, F4 to F6 and F8 to F12, are reported as handled
            // although they do nothing here.
            case 0x71:
            case 0x73:
            case 0x74:
            case 0x75:
            case 0x77:
            case 0x78:
            case 0x79:
            case 0x7A:
            case 0x7B:
                result = true;
                break;
            // The digit keys 1 to 3 pick a note: 0x32 less 0x30 is note 2. With any mask but 2 the
            // result stays false, so plain typing of digits is not swallowed.
            case 0x31:
            case 0x32:
            case 0x33:
                if (modWinAPI::GetKeyState() == 2) {
                    std::int16_t note = static_cast<std::int16_t>(key - 0x30);
                    RequireNotesWindow().ButtonNoteClicked(note);
                    result = true;
                }
                break;
            case 0x41:
            case 0x43:
            case 0x46:
            case 0x53:
            case 0x56:
            case 0x58:
                if (modWinAPI::GetKeyState() == 2) {
                    window::frmJotNotesMain& form = RequireNotesWindow();
                    switch (key) {
                        case 0x41:
                            form.ButtonSelectAllClick();
                            break;
                        case 0x43:
                            form.ButtonCopyClick();
                            break;
                        case 0x46:
                            form.ButtonFindClick();
                            break;
                        case 0x53:
                            form.ButtonSaveNoteClick();
                            break;
                        case 0x56:
                            form.ButtonPasteClicked();
                            break;
                        // Only 0x58 can get here, because the outer labels admit just six letters.
                        // A letter added there needs its own case here, or it would cut.
                        default:
                            form.ButtonCutClick();
                            break;
                    }
                    result = true;
                }
                break;
            default: {
                // Other keys count as handled only with mask 2, 3 or 4; a plain letter has none of
                // these and gives false.
                const std::int32_t mask = modWinAPI::GetKeyState();
                result = mask == 2 || mask == 4 || mask == 3;
                break;
            }
        }
    });
    return result;
}

}  // namespace jotlet
