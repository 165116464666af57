#pragma once

// The in-process server contract between a host and the add-in libraries it
// loads: a library exports one C function that registers its creatable
// classes under their program identifiers; the host creates one by its
// identifier and hands it the running application, as a COM host hands a
// COM add-in its application object.
//
//   extern "C" void jotlet_register_addins(hostapi::IClassRegistry* registry);

#include <functional>
#include <memory>
#include <string>

#include "hostapi/HostApi.h"

namespace hostapi {

// An object the host creates by program identifier.
class IAddin {
  public:
    virtual ~IAddin() = default;
    // Called once, right after creation, with the running application.
    virtual void Connect(std::shared_ptr<IApplication> app) = 0;
    // Called when the host lets the add-in go (quit, or the add-in is unloaded).
    virtual void Disconnect() {}
};

// Where an add-in library registers its classes.
class IClassRegistry {
  public:
    using Factory = std::function<std::unique_ptr<IAddin>()>;
    virtual ~IClassRegistry() = default;
    // Registers (or replaces) a class; throws RuntimeError for an empty
    // identifier or factory.
    virtual void Register(const std::string& progId, const std::string& description,
                          Factory factory) = 0;
};

using RegisterAddinsFn = void (*)(IClassRegistry* registry);
inline constexpr const char* kRegisterAddinsSymbol = "jotlet_register_addins";

}  // namespace hostapi
