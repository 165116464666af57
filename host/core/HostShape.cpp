// A shape of an open document as add-ins see it (see HostShape.h).

#include "host/core/HostShape.h"

#include "host/core/Drawing.h"
#include "host/core/HostCell.h"
#include "host/core/HostDocument.h"
#include "host/core/HostObjectSupport.h"
#include "host/core/HostPage.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// Gives the name under which the model keeps a section. An empty result means the number is not
// supported: SectionExists then answers false, while AddSection and AddNamedRow throw BadArgument.
std::string SectionName(std::int16_t section) {
    switch (section) {
        case hostapi::visSectionUser:
            return "User";
        case 243:  // shape data
            return "Property";
        default:
            return {};
    }
}

}  // namespace

HostShape::HostShape(HostDocument& document, ShapeNode& node)
    : m_document(&document), m_node(&node) {}

ShapeNode& HostShape::Node() {
    // m_closed is tested first, so a closed object throws without m_node being read.
    if (m_closed || m_node->IsDeleted()) {
        ThrowObjectDeleted("shape");
    }
    return *m_node;
}

std::int32_t HostShape::Id() {
    return Node().Id();
}

HostDocument& HostShape::Document() {
    // Called only for its check: a deleted or closed shape throws here instead of handing out its
    // document.
    Node();
    return *m_document;
}

std::uint64_t HostShape::Advise(hostapi::ShapeEvents* sink) {
    Node();
    return m_sinks.Add(sink);
}

// Leaves out the Node() check, which can throw where this method must not; a sink can still be
// removed after its shape is deleted.
void HostShape::Unadvise(std::uint64_t cookie) noexcept {
    m_sinks.Remove(cookie);
}

std::shared_ptr<hostapi::IApplication> HostShape::Application() {
    return Document().Application();
}

std::string HostShape::Name() {
    return Node().Name();
}

std::int32_t HostShape::ID() {
    return Node().Id();
}

std::shared_ptr<hostapi::IPage> HostShape::ContainingPage() {
    ShapeNode& node = Node();
    return m_document->PageObject(*node.OwnerPage());
}

bool HostShape::SectionExists(std::int16_t section, std::int16_t localOnly) {
    ShapeNode& node = Node();
    const std::string name = SectionName(section);
    return !name.empty() && node.Section(name, -1, localOnly != 0);
}

void HostShape::AddSection(std::int16_t section) {
    ShapeNode& node = Node();
    const std::string name = SectionName(section);
    if (name.empty()) {
        throw RuntimeError(HostError::BadArgument,
                           "Section " + std::to_string(section) + " cannot be added.");
    }
    // Begun only once the section number is accepted, so a refused call starts no step. Rename and
    // the window's own edits close this implicit step first, which keeps their changes apart from
    // the add-in's.
    node.OwnerDrawing().BeginImplicitStep(kAddinChanges);
    node.OwnerDrawing().AddSection(node, name);
}

std::int16_t HostShape::AddNamedRow(std::int16_t section, const std::string& rowName,
                                    std::int16_t /*rowTag*/) {
    ShapeNode& node = Node();
    const std::string name = SectionName(section);
    if (name.empty()) {
        throw RuntimeError(HostError::BadArgument,
                           "Section " + std::to_string(section) + " has no named rows.");
    }
    node.OwnerDrawing().BeginImplicitStep(kAddinChanges);
    pugi::xml_node row = node.OwnerDrawing().AddNamedRow(node, name, rowName);
    std::int16_t index = 0;
    // The index is the number of Row siblings before the new row: 0 for the first, 2 when two rows
    // precede it. Siblings with another element name do not count.
    for (pugi::xml_node r = row.previous_sibling("Row"); r; r = r.previous_sibling("Row")) {
        ++index;
    }
    return index;
}

bool HostShape::CellExists(const std::string& cellName, std::int16_t localOnly) {
    return Node().HasCell(cellName, localOnly != 0);
}

std::shared_ptr<hostapi::ICell> HostShape::Cells(const std::string& cellName) {
    ShapeNode& node = Node();
    // Passes false for localOnly, so a cell need not be local to the shape to be found.
    if (!node.HasCell(cellName, false)) {
        throw RuntimeError(HostError::NoSuchCell,
                           "Shape " + node.Name() + " has no cell named " + cellName + ".");
    }
    // Each call makes a new HostCell, so two cells of the same name are different objects.
    // shared_from_this needs this shape to be owned by a shared_ptr.
    return std::make_shared<HostCell>(shared_from_this(), cellName);
}

void HostShape::Rename(const std::string& name) {
    ShapeNode& node = Node();
    m_document->CloseImplicitStep();
    node.OwnerDrawing().Rename(node, name);
}

void HostShape::RaiseShapeChanged() {
    m_sinks.Raise([this](hostapi::ShapeEvents* s) { s->ShapeChanged(*this); });
}

}  // namespace host
