#pragma once

// What an add-in library needs to offer its classes to jotlet-host, and
// nothing of the host itself: link the `jotlet_addin_api` target and include
// "host/ui/AddinApi.h".
//
// The library exports one C function that the host calls once after loading:
//
//   extern "C" JOTLET_ADDIN_EXPORT void jotlet_register_addins(hostui::IAddinRegistry* registry)
//   {
//       registry->Register("Jotlet.Application", "Jotlet notes",
//                          [] { return std::make_unique<MyAddin>(); });
//   }
//
// The host creates a class by its program identifier (Add-ons menu, or
// `jotlet-host --addin PROGID FILE`) and hands the new object the running
// application through Connect, as a COM host hands a COM add-in its
// application object. Everything here is header-only and virtual, so the
// library needs no symbol of the host.

#include "addin/host/HostApi.h"

#include <functional>
#include <memory>
#include <string>

#define JOTLET_ADDIN_EXPORT __attribute__((visibility("default")))

namespace hostui {

// An object the host creates by program identifier. The host owns it.
class IAddin {
  public:
    virtual ~IAddin() = default;
    // Called once, right after creation, with the running application.
    virtual void Connect(std::shared_ptr<hostapi::IApplication> app) = 0;
    // Called when the host lets the add-in go (quit, or the host ends).
    virtual void Disconnect() {}
};

class IAddinRegistry {
  public:
    using Factory = std::function<std::unique_ptr<IAddin>()>;
    virtual ~IAddinRegistry() = default;
    // Registers (or replaces) a class; an empty identifier or factory throws
    // hostapi::RuntimeError.
    virtual void Register(const std::string& progId, const std::string& description,
                          Factory factory) = 0;
};

using JotletRegisterAddinsFn = void (*)(IAddinRegistry* registry);
inline constexpr const char* kRegisterAddinsSymbol = "jotlet_register_addins";

}  // namespace hostui
