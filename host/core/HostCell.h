#pragma once

// A cell of a host shape, by name, as add-ins see it: its formula read and
// written through the shape's drawing (writes join the add-ins' implicit
// undo step).

#include <memory>
#include <string>

#include "hostapi/HostApi.h"

namespace host {

class HostShape;

class HostCell final : public hostapi::ICell {
  public:
    HostCell(std::shared_ptr<HostShape> shape, std::string name);
    std::string Formula() override;
    void SetFormula(const std::string& formula) override;

  private:
    std::shared_ptr<HostShape> m_shape;
    std::string m_name;
};

}  // namespace host
