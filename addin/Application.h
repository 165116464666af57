#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"
#include "window/INotesController.h"
#include "window/frmJotNotesMain.h"

namespace overview {
class BadgeController;
}

namespace jotlet {

class Document;
class Window;

// The add-in controller: the creatable class the host hands its application
// object to. It owns the two host event sinks and the notes window, and holds
// the state they share: the storage format and three flags.
class Application : public hostapi::ApplicationEvents, public window::INotesController {
  public:
    Application();
    // Runs CleanUp once more.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // 0: notes are stored as RTF; 1: as plain text. Not checked.
    std::int32_t TextStorageFormat() override { return m_textStorageFormat; }
    void SetTextStorageFormat(std::int32_t format) override { m_textStorageFormat = format; }

    std::shared_ptr<hostapi::IApplication> VisioApplication() const override {
        return m_ovAppVisio.shared();
    }

    // Opens the notes window on the host's active document, unless no
    // document is open or a notes pane is already open on its drawing window.
    void Display(std::shared_ptr<hostapi::IApplication> ovAppVisio);
    // Throws when there is no notes window.
    void ShowMainForm();

    bool DoWeNeedToShutDown() const { return m_doWeNeedToShutDown; }
    void SetDoWeNeedToShutDown(bool value) override { m_doWeNeedToShutDown = value; }
    bool DoWeNeedToSaveChanges() const override { return m_doWeNeedToSaveChanges; }
    void SetDoWeNeedToSaveChanges(bool value) override { m_doWeNeedToSaveChanges = value; }
    bool DidTheUserCloseTheDocument() const { return m_didTheUserCloseTheDocument; }
    void SetDidTheUserCloseTheDocument(bool value) { m_didTheUserCloseTheDocument = value; }

    // Forwarders to the notes window; they throw when there is none.
    void AskUserToSaveChanges();
    void SaveChanges();
    void RefreshMainForm(std::shared_ptr<hostapi::ISelection> ovSelection);

    // Releases everything; later runs do nothing visible. Every step ignores
    // failures.
    void CleanUp();

    // True when the document's drawing window holds an anchored pane
    // captioned with the application title. Throws when the document has no
    // drawing window.
    bool IsNotesWindowAlreadyOpen(const std::shared_ptr<hostapi::IDocument>& document) override;

    // Opens the Notes overview of the host's active drawing window, or shows
    // the one open there; failures are reported to the user.
    void ShowNotesOverview() override { OpenNotesOverview(m_ovAppVisio.shared()); }
    static void OpenNotesOverview(const std::shared_ptr<hostapi::IApplication>& app);
    // Closes the overviews of every drawing window.
    static void CloseNotesOverviews();

    // Shows the notes window in an anchored pane (a ViewControl).
    std::unique_ptr<window::INotesPane> ShowFormAsFlyout(
        const std::shared_ptr<hostapi::IDocument>& ovDocument, QWidget* form) override;

    // The notes window, or nullptr.
    window::frmJotNotesMain* NotesWindow() const { return m_notesWindow.data(); }
    // The note badges, or nullptr.
    overview::BadgeController* Badges() const { return m_badges.get(); }

    // Host application events.
    void BeforeDocumentClose(hostapi::IDocument& document) override;
    void BeforeQuit(hostapi::IApplication& app) override;
    bool OnKeystrokeMessageForAddon(const hostapi::KeystrokeMessage& msg) override;
    void VisioIsIdle(hostapi::IApplication& app) override;

  private:
    void GetOptionSettingsFromTheRegistry();
    void SaveOptionSettingsToTheRegistry();
    window::frmJotNotesMain& RequireNotesWindow() const;
    // Starts the note badges of the document's drawing window, as the stored
    // choice has them.
    void ShowBadges(const std::shared_ptr<hostapi::IDocument>& document);
    // True when `pane` is the anchored pane this controller shows its window in.
    bool IsOwnPane(hostapi::WindowHandle pane) const;

    std::unique_ptr<Document> m_documentSink;
    std::unique_ptr<Window> m_windowSink;
    // The note badges of the document's drawing window.
    std::unique_ptr<overview::BadgeController> m_badges;
    // A Qt widget: it may sit inside a host pane, so it is tracked, not owned
    // through a smart pointer; CleanUp deletes it.
    QPointer<window::frmJotNotesMain> m_notesWindow;
    bool m_doWeNeedToSaveChanges = false;
    bool m_doWeNeedToShutDown = false;
    bool m_didTheUserCloseTheDocument = false;
    std::int32_t m_textStorageFormat = 0;
    bool m_optionsLoaded = false;
    hostapi::HostRef<hostapi::IApplication> m_ovAppVisio{this};
};

}  // namespace jotlet
