// The add-in library: registers the creatable class Jotlet.Application with
// the host that loads it. Creating it and connecting it to the host's
// application opens the notes window, as Display does.

#include <memory>

#include <QtGlobal>

#include "addin/Application.h"
#include "hostapi/AddinServer.h"

namespace {

class JotletAddin final : public hostapi::IAddin {
  public:
    void Connect(std::shared_ptr<hostapi::IApplication> app) override {
        m_controller.Display(std::move(app));
    }
    void Disconnect() override { m_controller.CleanUp(); }

  private:
    jotlet::Application m_controller;
};

}  // namespace

extern "C" Q_DECL_EXPORT void jotlet_register_addins(hostapi::IClassRegistry* registry) {
    registry->Register("Jotlet.Application", "Jotlet notes",
                       [] { return std::make_unique<JotletAddin>(); });
}
