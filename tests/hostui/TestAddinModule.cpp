// A real add-in library for the loader tests: registers "Jotlet.TestAddin",
// which opens an anchored pane captioned "Test add-in" in the active window
// when it is connected.

#include "hostapi/AddinServer.h"

namespace {

class TestAddin final : public hostapi::IAddin {
  public:
    void Connect(std::shared_ptr<hostapi::IApplication> app) override {
        std::shared_ptr<hostapi::IWindow> window = app->ActiveWindow();
        if (window) {
            window->Windows()->Add(hostapi::visAnchorBarAddon)->SetCaption("Test add-in");
        }
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int jotlet_addin_interface_version() {
    return hostapi::kAddinInterfaceVersion;
}

extern "C" __attribute__((visibility("default"))) void jotlet_register_addins(
    hostapi::IClassRegistry* registry) {
    registry->Register("Jotlet.TestAddin", "Test add-in",
                       [] { return std::make_unique<TestAddin>(); });
}
