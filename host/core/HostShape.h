#pragma once

// A shape of an open document as add-ins see it: one object per model shape
// (so handles compare equal), which follows its shape through a reload and
// throws HostError::ObjectDeleted once the shape is deleted or its document
// closed. Raises ShapeChanged to its sinks.

#include <cstdint>
#include <memory>
#include <string>

#include "host/core/EventList.h"
#include "hostapi/HostApi.h"

namespace host {

class HostDocument;
class ShapeNode;

class HostShape final : public hostapi::IShape, public std::enable_shared_from_this<HostShape> {
  public:
    HostShape(HostDocument& document, ShapeNode& node);

    std::uint64_t Advise(hostapi::ShapeEvents* sink) override;
    void Unadvise(std::uint64_t cookie) noexcept override;
    std::shared_ptr<hostapi::IApplication> Application() override;
    std::string Name() override;
    std::int32_t ID() override;
    std::shared_ptr<hostapi::IPage> ContainingPage() override;
    bool SectionExists(std::int16_t section, std::int16_t localOnly) override;
    void AddSection(std::int16_t section) override;
    std::int16_t AddNamedRow(std::int16_t section, const std::string& rowName,
                             std::int16_t rowTag) override;
    bool CellExists(const std::string& cellName, std::int16_t localOnly) override;
    std::shared_ptr<hostapi::ICell> Cells(const std::string& cellName) override;

    // Host operation: renames the shape (one undo step "Rename"); raises ShapeChanged.
    void Rename(const std::string& name);
    // The model shape; throws when deleted or its document is closed.
    ShapeNode& Node();
    std::int32_t Id();
    HostDocument& Document();

  private:
    friend class HostDocument;
    friend class HostApplication;
    friend class HostCell;
    friend class HostWindow;
    void RaiseShapeChanged();

    HostDocument* m_document;
    ShapeNode* m_node;
    bool m_closed = false;
    EventList<hostapi::ShapeEvents> m_sinks;
};

}  // namespace host
