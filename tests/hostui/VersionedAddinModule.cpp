// An add-in library for the loader's version check. Built with
// TEST_ADDIN_VERSION_STEP (added to the host's version) it says it was built
// for that version of the add-in contract; built with TEST_ADDIN_UNVERSIONED
// it says nothing, as a library of the contract before versions. It
// registers TEST_ADDIN_PROGID, which does nothing when connected.

#include "hostapi/AddinServer.h"

namespace {

class QuietAddin final : public hostapi::IAddin {
  public:
    void Connect(std::shared_ptr<hostapi::IApplication>) override {}
};

}  // namespace

#ifndef TEST_ADDIN_UNVERSIONED
extern "C" __attribute__((visibility("default"))) int jotlet_addin_interface_version() {
    return hostapi::kAddinInterfaceVersion + TEST_ADDIN_VERSION_STEP;
}
#endif

extern "C" __attribute__((visibility("default"))) void jotlet_register_addins(
    hostapi::IClassRegistry* registry) {
    registry->Register(TEST_ADDIN_PROGID, "Versioned test add-in",
                       [] { return std::make_unique<QuietAddin>(); });
}
