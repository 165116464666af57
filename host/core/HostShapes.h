#pragma once

// The top-level shapes of a page as add-ins get them: those on the page when
// they were asked for, in the page's order.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "hostapi/HostApi.h"

namespace host {

class HostShape;

class HostShapes final : public hostapi::IShapes {
  public:
    explicit HostShapes(std::vector<std::shared_ptr<HostShape>> shapes)
        : m_shapes(std::move(shapes)) {}
    std::int32_t Count() override { return static_cast<std::int32_t>(m_shapes.size()); }
    std::shared_ptr<hostapi::IShape> Item(std::int32_t index) override;

  private:
    std::vector<std::shared_ptr<HostShape>> m_shapes;
};

}  // namespace host
