// The add-in library: registers its creatable classes with the host that
// loads it. Jotlet.Application opens the notes window, as Display does;
// Jotlet.Overview opens the Notes overview of the active drawing window.

#include <memory>

#include <QtGlobal>

#include "addin/Application.h"
#include "hostapi/AddinServer.h"
#include "resources/StringTable.h"

namespace {

constexpr int kOverviewDescriptionId = 3211;  // "Jotlet notes overview"

class JotletAddin final : public hostapi::IAddin {
  public:
    void Connect(std::shared_ptr<hostapi::IApplication> app) override {
        m_controller.Display(std::move(app));
    }
    void Disconnect() override { m_controller.CleanUp(); }

  private:
    jotlet::Application m_controller;
};

class OverviewAddin final : public hostapi::IAddin {
  public:
    void Connect(std::shared_ptr<hostapi::IApplication> app) override {
        jotlet::Application::OpenNotesOverview(app);
    }
    void Disconnect() override { jotlet::Application::CloseNotesOverviews(); }
};

}  // namespace

// The version of the host's add-in contract this library was built for.
extern "C" Q_DECL_EXPORT int jotlet_addin_interface_version() {
    return hostapi::kAddinInterfaceVersion;
}

extern "C" Q_DECL_EXPORT void jotlet_register_addins(hostapi::IClassRegistry* registry) {
    registry->Register("Jotlet.Application", "Jotlet notes",
                       [] { return std::make_unique<JotletAddin>(); });
    registry->Register("Jotlet.Overview",
                       resources::LoadResString(kOverviewDescriptionId).toStdString(),
                       [] { return std::make_unique<OverviewAddin>(); });
}
