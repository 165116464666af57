// A cell of a host shape, by name (see HostCell.h).

#include "host/core/HostCell.h"

#include "host/core/Drawing.h"
#include "host/core/HostObjectSupport.h"
#include "host/core/HostShape.h"

namespace host {

HostCell::HostCell(std::shared_ptr<HostShape> shape, std::string name)
    : m_shape(std::move(shape)), m_name(std::move(name)) {}

std::string HostCell::Formula() {
    return m_shape->Node().Formula(m_name);
}

void HostCell::SetFormula(const std::string& formula) {
    ShapeNode& node = m_shape->Node();
    node.OwnerDrawing().BeginImplicitStep(kAddinChanges);
    node.OwnerDrawing().SetFormula(node, m_name, formula);
}

}  // namespace host
