#pragma once

// A page of an open document as add-ins see it: one object per page ID, which
// finds its page again by that ID at every call (so a reload keeps it) and
// throws HostError::ObjectDeleted once the page or its document is gone.

#include <cstdint>
#include <memory>
#include <string>

#include "hostapi/HostApi.h"

namespace host {

class HostDocument;
class Page;

class HostPage final : public hostapi::IPage {
  public:
    HostPage(HostDocument& document, std::int32_t pageId) : m_document(&document), m_id(pageId) {}
    std::shared_ptr<hostapi::IDocument> Document() override;
    std::string Name() override;
    std::int16_t Index() override;
    std::shared_ptr<hostapi::IShapes> Shapes() override;
    // The model page; throws when the document is closed or the page is gone.
    Page& Model();

  private:
    HostDocument* m_document;
    std::int32_t m_id;
};

}  // namespace host
