/*
 * Places the notes form in a pane anchored to the drawing window and takes it out again before the
 * pane goes. Showing sizes the form, adds the pane, moves the form into it and then sets the
 * pane's rectangle. When the pane closes, its width is stored, the user is asked about pending
 * edits if need be, and the shutdown flag is raised for the controller's idle handler. The form is
 * only borrowed: the controller deletes it.
 */
#include "addin/ViewControl.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "addin/Application.h"
#include "addin/modVisioOperations.h"
#include "platform/window/WindowRegistry.h"
#include "resources/StringTable.h"
#include "settings/OptionSettings.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"

namespace jotlet {

ViewControl::~ViewControl() {
    m_ovWindow.reset();
    m_app = nullptr;
}

void ViewControl::CloseWindow() {
    // A pane the host has already destroyed is no failure.
    modErrorHandling::IgnoringErrors([&] {
        if (m_ovWindow) {
            DetachForm();
            m_ovWindow->Close();
        }
    });
}

void ViewControl::ShowFormAsFlyout(Application* oJotletApp,
                                   const std::shared_ptr<hostapi::IDocument>& ovDocument,
                                   QWidget* form) {
    m_app = oJotletApp;
    ShowWindowAsFlyout(ovDocument, form);
}

// A drawing 800 high and a form 500 high give top 270, so the form ends at 770. A form taller than
// the drawing gives a negative top: 400 and 500 give -130.
void ViewControl::CalculateFlyoutPosition(std::int32_t drawingHeight, std::int32_t formHeight,
                                          std::int32_t& left, std::int32_t& top) {
    left = 10;
    top = static_cast<std::int16_t>(static_cast<std::int16_t>(drawingHeight - formHeight) - 30);
}

void ViewControl::ShowWindowAsFlyout(const std::shared_ptr<hostapi::IDocument>& ovDocument,
                                     QWidget* form) {
    modErrorHandling::Trapped("ViewControl", "ShowWindowAsFlyout", [&] {
        const platform::WindowHandle formHandle = platform::HandleOf(form);
        m_form = form;
        auto drawingWindow = modVisioOperations::GetDrawingWindowFromDocument(ovDocument);
        if (!drawingWindow) {
            throw base::RuntimeError(91, "The document has no drawing window.");
        }
        std::int32_t dl = 0, dt = 0, dw = 0, dh = 0;
        drawingWindow->GetWindowRect(dl, dt, dw, dh);
        const std::int32_t formWidth =
            PaneWidth(dw, settings::StoredPaneWidth(), static_cast<std::int32_t>(form->width()));
        // The resize comes before the height is read, so the pane gets the height the form really
        // has at its new width.
        form->resize(formWidth, form->height());
        const auto formHeight = static_cast<std::int32_t>(std::lround(form->height()));
        m_ovWindow = drawingWindow->Windows()->Add(hostapi::visAnchorBarAddon);
        m_ovWindow->SetCaption(modGlobalConstants::g_sAppTitle.toStdString());
        const hostapi::WindowHandle paneHandle = m_ovWindow->WindowHandle32();
        // Windows expects the child style to be in place before a top-level window is given a
        // parent.
        platform::SetWindowStyle(formHandle, platform::kWindowStyleChild);
        platform::SetParent(formHandle, paneHandle);
        form->show();
        const std::int32_t state = m_ovWindow->WindowState();
        // Only the collapsed bit is cleared; the other state bits are written back as they were
        // read.
        if (state & hostapi::visWSCollapsed) {
            m_ovWindow->SetWindowState(state & ~hostapi::visWSCollapsed);
        }
        std::int32_t left = 0, top = 0;
        CalculateFlyoutPosition(dh, formHeight, left, top);
        platform::UpdateWindow(paneHandle);
        m_ovWindow->SetWindowRect(left, top, formWidth, formHeight);
        platform::UpdateWindow(paneHandle);
    });
}

std::int32_t ViewControl::PaneWidth(std::int32_t drawingWidth, std::int32_t storedWidth,
                                    std::int32_t designedWidth) {
    if (drawingWidth <= 0) {
        return storedWidth >= kMinPaneWidth ? storedWidth : designedWidth;
    }
    // At a drawing width of 1200 the limit is 800: a stored 700 is kept, a stored 900 falls
    // through to 400 below.
    if (storedWidth >= kMinPaneWidth && storedWidth <= drawingWidth * 2 / 3) {
        return storedWidth;
    }
    // In a narrow drawing of 300 a third is 100, but half caps the minimum at 150, so the pane
    // gets 150.
    return std::max(drawingWidth / 3, std::min(kMinPaneWidth, drawingWidth / 2));
}

void ViewControl::DetachForm() {
    // The pane's widgets go when the pane closes; the notes window belongs to
    // the controller and must outlive it.
    if (m_form) {
        // Without a parent the form becomes a top-level window, so it is hidden first to keep it
        // from showing on its own.
        m_form->hide();
        m_form->setParent(nullptr);
    }
}

void ViewControl::BeforeWindowClosed(hostapi::IWindow& window) {
    modErrorHandling::Trapped("ViewControl", "m_ovWindow_BeforeWindowClosed", [&] {
        // The width the user left the pane at is the next pane's.
        std::int32_t l = 0, t = 0, w = 0, h = 0;
        window.GetWindowRect(l, t, w, h);
        // A narrower width is not stored, since PaneWidth would ignore it; the earlier value
        // stays.
        if (w >= kMinPaneWidth) {
            settings::SetStoredPaneWidth(w);
        }
        if (m_app) {
            // When the document itself is closing, Document::QueryCancelDocumentClose has already
            // marked it unsaved if an edit is pending, so no question is asked here.
            if (!m_app->DidTheUserCloseTheDocument()) {
                m_app->AskUserToSaveChanges();
            }
            m_app->SetDoWeNeedToShutDown(true);
        }
        DetachForm();
    });
}

}  // namespace jotlet
