#pragma once

#include <memory>
#include <string>

#include "TestDrawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"

namespace testcommon {

// A copy of a test drawing (DrawingCopy) and a substitute host of its own to
// open it in.
class HostDrawing : public DrawingCopy {
  public:
    explicit HostDrawing(const std::string& name, const std::string& as = {})
        : DrawingCopy(name, as), m_app(host::HostApplication::Create()) {}

    host::HostApplication& App() const { return *m_app; }
    const std::shared_ptr<host::HostApplication>& AppPtr() const { return m_app; }
    // The open document; null before Open.
    const std::shared_ptr<host::HostDocument>& Document() const { return m_doc; }

    // Opens the copy in the host.
    host::HostDocument& Open() {
        m_doc = m_app->Open(Path());
        return *m_doc;
    }
    // Closes everything and opens the copy in a new host: what was saved is
    // what is read back.
    host::HostDocument& Reopen() {
        m_doc.reset();
        m_app = host::HostApplication::Create();
        return Open();
    }

    // Lets go of the document and the host (a test that holds no other
    // handle to them ends them here).
    void Close() {
        m_doc.reset();
        m_app.reset();
    }

  private:
    std::shared_ptr<host::HostApplication> m_app;
    std::shared_ptr<host::HostDocument> m_doc;
};

}  // namespace testcommon
