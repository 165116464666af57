#include "addin/Document.h"

#include "addin/Application.h"
#include "support/modErrorHandling.h"

namespace jotlet {

Document::~Document() {
    m_ovDocument.reset();
    m_app = nullptr;
}

void Document::Initialize(Application* oJotletApp, std::shared_ptr<hostapi::IDocument> ovDocument) {
    modErrorHandling::Trapped("Document", "Initialize", [&] {
        m_app = oJotletApp;
        m_ovDocument = std::move(ovDocument);
    });
}

void Document::CloseThisDocument() {
    if (m_ovDocument) {
        m_ovDocument->Close();
    }
    m_ovDocument.reset();
    m_app = nullptr;
}

void Document::BeforeDocumentSave(hostapi::IDocument&) {
    if (m_app) {
        m_app->SaveChanges();
    }
}

void Document::BeforeDocumentSaveAs(hostapi::IDocument&) {
    if (m_app) {
        m_app->SaveChanges();
    }
}

void Document::DocumentCloseCanceled(hostapi::IDocument&) {
    if (m_app) {
        m_app->SetDoWeNeedToShutDown(false);
        // The document stays open: closing the pane later must offer to save
        // a pending edit again, or it would be dropped without a word.
        m_app->SetDidTheUserCloseTheDocument(false);
    }
}

bool Document::QueryCancelDocumentClose(hostapi::IDocument& document) {
    if (m_app) {
        if (m_app->DoWeNeedToSaveChanges()) {
            document.SetSaved(false);
        }
        m_app->SetDidTheUserCloseTheDocument(true);
    }
    return false;
}

}  // namespace jotlet
