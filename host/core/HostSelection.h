#pragma once

// The selection of a drawing window as add-ins get it: the shapes selected
// when it was asked for, in selection order.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "hostapi/HostApi.h"

namespace host {

class HostShape;

class HostSelection final : public hostapi::ISelection {
  public:
    explicit HostSelection(std::vector<std::shared_ptr<HostShape>> shapes)
        : m_shapes(std::move(shapes)) {}
    std::int32_t Count() override { return static_cast<std::int32_t>(m_shapes.size()); }
    std::shared_ptr<hostapi::IShape> Item(std::int32_t index) override;
    void SetIterationMode(std::int32_t mode) override { m_mode = mode; }
    std::int32_t IterationMode() const { return m_mode; }

  private:
    std::vector<std::shared_ptr<HostShape>> m_shapes;
    std::int32_t m_mode = 0;
};

}  // namespace host
