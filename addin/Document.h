#pragma once

#include <memory>

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"

namespace jotlet {

class Application;

// Receives the events of the tracked document while it holds it.
class Document : public hostapi::DocumentEvents {
  public:
    Document() = default;
    // Releases the document, then the controller.
    ~Document() override;

    void Initialize(Application* oJotletApp, std::shared_ptr<hostapi::IDocument> ovDocument);
    std::shared_ptr<hostapi::IDocument> VisioDocument() const { return m_ovDocument.shared(); }
    // Closes the tracked document through the host, then lets go of it.
    void CloseThisDocument();

    void BeforeDocumentSave(hostapi::IDocument& document) override;
    void BeforeDocumentSaveAs(hostapi::IDocument& document) override;
    void DocumentCloseCanceled(hostapi::IDocument& document) override;
    // Never vetoes the close.
    bool QueryCancelDocumentClose(hostapi::IDocument& document) override;

  private:
    Application* m_app = nullptr;
    hostapi::HostRef<hostapi::IDocument> m_ovDocument{this};
};

}  // namespace jotlet
