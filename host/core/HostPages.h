#pragma once

// The pages of an open document as add-ins get them, in tab order; counted
// and looked up afresh at every call.

#include <cstdint>
#include <memory>
#include <utility>

#include "hostapi/HostApi.h"

namespace host {

class HostDocument;

class HostPages final : public hostapi::IPages {
  public:
    explicit HostPages(std::shared_ptr<HostDocument> document) : m_document(std::move(document)) {}
    std::int16_t Count() override;
    std::shared_ptr<hostapi::IPage> Item(std::int16_t index) override;

  private:
    std::shared_ptr<HostDocument> m_document;
};

}  // namespace host
