#pragma once

// The system clipboard as the add-in uses it: what it holds, in every format,
// can be kept and put back whole.

#include <QMimeData>

#include <memory>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/ServiceOverride.h"

namespace platform {

class JOTLET_PLATFORM_API IClipboardService {
  public:
    virtual ~IClipboardService() = default;
    // What the clipboard holds now, owned by the clipboard and valid until
    // its next change; nullptr when it holds nothing.
    virtual const QMimeData* Data() = 0;
    // Replaces what the clipboard holds; nullptr empties it.
    virtual void SetData(std::unique_ptr<QMimeData> data) = 0;
};

// A copy of everything `source` holds: the bytes of every format it offers
// and its image, so that it can be put back after the clipboard changed.
JOTLET_PLATFORM_API std::unique_ptr<QMimeData> CopyMimeData(const QMimeData& source);

// A copy of what the clipboard holds now; nullptr when it holds nothing.
JOTLET_PLATFORM_API std::unique_ptr<QMimeData> KeepClipboard(IClipboardService& clipboard);

// QGuiApplication::clipboard(); holds nothing without a QGuiApplication.
class JOTLET_PLATFORM_API QtClipboardService final : public IClipboardService {
  public:
    const QMimeData* Data() override;
    void SetData(std::unique_ptr<QMimeData> data) override;
};

// For tests: a clipboard of its own, apart from the system's, with a log of
// the formats of every content set (an empty list for a clearing).
class JOTLET_PLATFORM_API ScriptedClipboardService final : public IClipboardService {
  public:
    const QMimeData* Data() override { return m_data.get(); }
    void SetData(std::unique_ptr<QMimeData> data) override;

    const std::vector<QStringList>& Sets() const { return m_sets; }

  private:
    std::unique_ptr<QMimeData> m_data;
    std::vector<QStringList> m_sets;
};

// The current service: the Qt one unless a ScopedClipboardOverride is alive.
JOTLET_PLATFORM_API IClipboardService& Clipboard();
JOTLET_PLATFORM_API IClipboardService*& ClipboardOverrideSlot();
using ScopedClipboardOverride = ScopedServiceOverride<IClipboardService, &ClipboardOverrideSlot>;

}  // namespace platform
