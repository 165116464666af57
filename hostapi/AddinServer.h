#pragma once

// The in-process server contract between a host and the add-in libraries it
// loads: a library exports two C functions, one that says which version of
// this contract it was built for and one that registers its creatable
// classes under their program identifiers; the host creates one by its
// identifier and hands it the running application, as a COM host hands a
// COM add-in its application object.
//
//   extern "C" int jotlet_addin_interface_version() { return hostapi::kAddinInterfaceVersion; }
//   extern "C" void jotlet_register_addins(hostapi::IClassRegistry* registry);
//
// The host asks for the version first and registers nothing from a library
// built for another version (or for none): the classes, the application and
// every interface they reach are C++ objects whose layout a library compiled
// against another version of these headers does not share.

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

// The version of this contract: of IAddin, IClassRegistry and the interfaces
// of hostapi/HostApi.h an add-in is handed. It goes up by one with every change
// that a library built before it would misread (a virtual function added,
// removed or changed, a member of a shared type changed); a host loads only
// libraries that were built for its own version.
//   1  the first versioned contract
inline constexpr int kAddinInterfaceVersion = 1;

using AddinInterfaceVersionFn = int (*)();
inline constexpr const char* kAddinInterfaceVersionSymbol = "jotlet_addin_interface_version";

using RegisterAddinsFn = void (*)(IClassRegistry* registry);
inline constexpr const char* kRegisterAddinsSymbol = "jotlet_register_addins";

}  // namespace hostapi
