#pragma once

// The in-process server machinery of the substitute host: a class registry
// that maps program identifiers ("Jotlet.Application") to factories, and the
// loader that fills it from add-in libraries.
//
// An add-in library exports one C function,
//
//   extern "C" void jotlet_register_addins(hostui::AddinRegistry* registry);
//
// (declared below as JotletRegisterAddinsFn) and calls registry->Register for
// each class it offers. The host creates a class by its identifier and hands
// the new object its application object through Connect, as a COM host hands
// a COM add-in the running application.

#include "addin/host/HostApi.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hostui {

// An object the host creates by program identifier.
class IAddin {
  public:
    virtual ~IAddin() = default;
    // Called once, right after creation, with the running application.
    virtual void Connect(std::shared_ptr<hostapi::IApplication> app) = 0;
    // Called when the host lets the add-in go (quit, or the add-in is unloaded).
    virtual void Disconnect() {}
};

class AddinRegistry {
  public:
    using Factory = std::function<std::unique_ptr<IAddin>()>;

    // Registers (or replaces) a class; an empty identifier or factory throws
    // RuntimeError.
    void Register(const std::string& progId, const std::string& description, Factory factory);
    bool Contains(const std::string& progId) const;
    // Identifiers in registration order.
    std::vector<std::string> ProgIds() const;
    std::string Description(const std::string& progId) const;
    // Creates an instance; throws RuntimeError for an unknown identifier or
    // when the factory fails or returns nothing.
    std::unique_ptr<IAddin> Create(const std::string& progId) const;

    // Loads every add-in library (*.so) of `folder`; a library that cannot be
    // loaded or lacks the entry point is skipped and named in the returned
    // messages. A missing folder loads nothing.
    QStringList LoadFolder(const QString& folder);

    // The add-ons folders: JOTLET_ADDONS_DIR if set, else the setting
    // "AddonsFolder" of the host, plus "addons" beside the program.
    static QStringList AddonFolders();

  private:
    struct Entry {
        std::string progId;
        std::string description;
        Factory factory;
    };
    std::vector<Entry> m_entries;
    std::vector<std::shared_ptr<void>> m_libraries;  // kept loaded for the process's life
};

using JotletRegisterAddinsFn = void (*)(AddinRegistry* registry);
inline constexpr const char* kRegisterAddinsSymbol = "jotlet_register_addins";

}  // namespace hostui
