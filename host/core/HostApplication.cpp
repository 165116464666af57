// The substitute host's application object (see HostApplication.h).

#include "host/core/HostApplication.h"

#include <exception>
#include <filesystem>

#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "host/core/HostWindows.h"
#include "host/core/WindowPresenter.h"

namespace host {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// The constructor is private, so make_shared cannot be used. The object must be owned by a
// shared_ptr, as Windows, Quit, Idle and Keystroke call shared_from_this.
std::shared_ptr<HostApplication> HostApplication::Create() {
    return std::shared_ptr<HostApplication>(new HostApplication());
}

HostApplication::~HostApplication() {
    // Callers may still hold documents, shapes and windows when the application goes, so these are
    // marked closed. Unlike Quit, this asks nothing and raises no event.
    for (auto& d : m_documents) {
        d->m_closed = true;
        for (auto& [node, shape] : d->m_shapes) {
            shape->m_closed = true;
        }
        if (d->m_window) {
            for (auto& pane : d->m_window->m_panes) {
                pane->m_closed = true;
            }
            d->m_window->m_closed = true;
        }
    }
}

std::uint64_t HostApplication::Advise(hostapi::ApplicationEvents* sink) {
    // A null sink gets cookie 0 and is not added; real cookies start at 1, so Unadvise(0) removes
    // nothing.
    return m_sinks.Add(sink);
}

void HostApplication::Unadvise(std::uint64_t cookie) noexcept {
    m_sinks.Remove(cookie);
}

std::shared_ptr<hostapi::IDocument> HostApplication::ActiveDocument() {
    auto w = ActiveWindow();
    return w ? w->Document() : nullptr;
}

std::shared_ptr<hostapi::IWindow> HostApplication::ActiveWindow() {
    // The weak pointer may outlast its window, or the window may be closed but still held by
    // someone. Either way the first open drawing window is returned instead, without being made
    // the active one.
    if (auto w = m_active.lock(); w && !w->IsClosed()) {
        return w;
    }
    const auto windows = DrawingWindows();
    return windows.empty() ? nullptr : windows.front();
}

std::vector<std::shared_ptr<HostWindow>> HostApplication::DrawingWindows() const {
    std::vector<std::shared_ptr<HostWindow>> out;
    for (const auto& d : m_documents) {
        if (d->m_window && !d->m_window->IsClosed()) {
            out.push_back(d->m_window);
        }
    }
    return out;
}

std::shared_ptr<hostapi::IWindows> HostApplication::Windows() {
    return std::make_shared<HostWindows>(shared_from_this(), nullptr);
}

hostapi::WindowHandle HostApplication::WindowHandle32() {
    // Made at the first request and kept, unless SetMainWindowHandle has already supplied one.
    if (m_mainHandle == 0) {
        m_mainHandle = NewHandle();
    }
    return m_mainHandle;
}

std::int32_t HostApplication::BeginUndoScope(const std::string& name) {
    const std::int32_t id = ++m_nextScope;
    // Remembered as well as begun on the open documents, so that Open can give a document opened
    // later the same steps.
    m_scopes.push_back(Scope{id, name});
    for (auto& d : m_documents) {
        d->m_drawing->BeginScope(name);
    }
    return id;
}

void HostApplication::EndUndoScope(std::int32_t scopeId, bool commit) {
    // Scopes close innermost first: with 1 and 2 open, ending 1 throws and leaves both open.
    if (m_scopes.empty() || m_scopes.back().id != scopeId) {
        throw RuntimeError(HostError::BadArgument,
                           "Undo scope " + std::to_string(scopeId) + " is not the open one.");
    }
    m_scopes.pop_back();
    // Every document's step ends, also when a view of an earlier one fails.
    std::exception_ptr failure;
    for (auto& d : m_documents) {
        try {
            // A document with no step open is passed over.
            if (d->m_drawing->InStep()) {
                d->m_drawing->EndStep(commit);
            }
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::shared_ptr<HostDocument> HostApplication::Open(const std::string& path,
                                                    const Progress& progress, PackageLimits limits,
                                                    const ShapeContent& content) {
    const std::string name = DocumentFile::PathOf(path);
    for (auto& d : m_documents) {
        // Opening the same path again activates the existing window and returns its document; the
        // new limits are ignored too.
        if (d->m_file.Path() == name) {
            if (d->m_window) {
                m_active = d->m_window;
            }
            return d;
        }
    }
    // The drawing is read before anything is registered, so a failure here leaves the document
    // list and the active window as they were.
    auto doc = std::make_shared<HostDocument>(*this, Drawing::Open(path, progress, limits, content),
                                              limits);
    auto window = std::make_shared<HostWindow>(*doc, nullptr, hostapi::visDrawing);
    window->m_caption = std::filesystem::path(name).filename().string();
    doc->m_window = window;
    // Changes made inside an open undo scope belong to it here too.
    for (const auto& scope : m_scopes) {
        // One step per open scope, outermost first, to match the one EndStep that each
        // EndUndoScope makes: two open scopes need two steps.
        doc->m_drawing->BeginStep(scope.name);
    }
    // Listed and made active before the presenter is called, so the presenter already finds the
    // document and its window through this object.
    m_documents.push_back(doc);
    m_active = window;
    hostapi::WindowHandle handle = 0;
    if (m_presenter) {
        handle = m_presenter->DrawingWindowOpened(*window);
    }
    // Without a presenter, or when it returns 0, the window gets a made-up handle; the first is
    // 0x10001.
    window->m_handle = handle ? handle : NewHandle();
    return doc;
}

void HostApplication::Activate(HostWindow& window) {
    // A window that has an owner does not become the active one, and neither does a closed one.
    if (!window.IsClosed() && !window.Owner()) {
        m_active = window.shared_from_this();
    }
}

void HostApplication::Forget(HostDocument& document) {
    // This may drop the last reference and destroy the document, so a caller that goes on using it
    // must hold its own.
    std::erase_if(m_documents, [&](const auto& d) { return d.get() == &document; });
}

bool HostApplication::Quit() {
    // Keeps the application alive should a handler release the last outside reference to it.
    auto self = shared_from_this();
    // A copy, because closing documents can shrink m_documents during the loops.
    const auto documents = m_documents;
    // Every document is asked before the first is closed: if the second of three refuses,
    // FinishClose has been called on none.
    for (const auto& d : documents) {
        if (!d->m_closed && !d->AskToClose()) {
            return false;
        }
    }
    m_sinks.Raise([this](hostapi::ApplicationEvents* s) { s->BeforeQuit(*this); });
    for (const auto& d : documents) {
        // Tested again because a BeforeQuit handler may have closed the document itself.
        if (!d->m_closed) {
            d->FinishClose();
        }
    }
    return true;
}

void HostApplication::Idle() {
    auto self = shared_from_this();
    // Raised before the steps are closed, so that what the handlers change here joins the same
    // step.
    m_sinks.Raise([this](hostapi::ApplicationEvents* s) { s->VisioIsIdle(*this); });
    // Changes the add-ins made since the last idle, outside any scope, are one step.
    const auto documents = m_documents;
    for (const auto& d : documents) {
        d->CloseImplicitStep();
    }
}

bool HostApplication::Keystroke(const hostapi::KeystrokeMessage& message) {
    auto self = shared_from_this();
    // The sink's bool answer makes Raise stop at the first one that consumes the keystroke; sinks
    // subscribed later do not see it.
    return m_sinks.Raise([&message](hostapi::ApplicationEvents* s) {
        return s->OnKeystrokeMessageForAddon(message);
    });
}

}  // namespace host
