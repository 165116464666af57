/*
 * Keeps the notes window in step with the drawing's selection, settling pending edits before each
 * switch.
 */
#include "addin/Window.h"

#include "addin/Application.h"
#include "addin/modVisioOperations.h"
#include "support/modErrorHandling.h"

namespace jotlet {

Window::~Window() {
    m_ovWindow.reset();
    m_app = nullptr;
}

void Window::Initialize(Application* oJotletApp,
                        const std::shared_ptr<hostapi::IDocument>& ovDocument) {
    modErrorHandling::Trapped("Window", "Initialize", [&] {
        m_app = oJotletApp;
        m_ovWindow = modVisioOperations::GetDrawingWindowFromDocument(ovDocument);
    });
}

void Window::BeforeWindowSelDelete(hostapi::IWindow&) {
    if (m_app) {
        // Drops the pending-edit flag before the selected shapes are deleted.
        m_app->SetDoWeNeedToSaveChanges(false);
    }
}

void Window::SelectionChanged(hostapi::IWindow& window) {
    if (!m_app) {
        return;
    }
    auto selection = window.Selection();
    // Must precede the refresh, while the notes window still shows the previous selection's note.
    m_app->AskUserToSaveChanges();
    // Set before Count, because the mode decides which shapes are counted.
    selection->SetIterationMode(hostapi::visSelModeSkipSuper);
    if (selection->Count() == 0) {
        m_app->RefreshMainForm(nullptr);
    } else {
        m_app->RefreshMainForm(selection);
    }
}

}  // namespace jotlet
