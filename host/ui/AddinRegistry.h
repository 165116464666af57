#pragma once

// The in-process server machinery of the substitute host: the class registry
// that maps program identifiers ("Jotlet.Application") to factories, and the
// loader that fills it from add-in libraries (hostapi/AddinServer.h holds
// the entry point a library exports).

#include "hostapi/AddinServer.h"

#include <QString>
#include <QStringList>

class QLibrary;

#include <memory>
#include <string>
#include <vector>

namespace hostui {

class AddinRegistry final : public hostapi::IClassRegistry {
  public:
    void Register(const std::string& progId, const std::string& description,
                  Factory factory) override;
    bool Contains(const std::string& progId) const;
    // Identifiers in registration order.
    std::vector<std::string> ProgIds() const;
    std::string Description(const std::string& progId) const;
    // Creates an instance; throws RuntimeError for an unknown identifier or
    // when the factory fails or returns nothing.
    std::unique_ptr<hostapi::IAddin> Create(const std::string& progId) const;

    // Loads every add-in library (*.so) of `folder`; a library that cannot be
    // loaded, lacks the entry point or was built for another version of the
    // add-in contract (hostapi::kAddinInterfaceVersion) is skipped, registers
    // nothing and is named in the returned messages; the others still load.
    // A missing folder loads nothing.
    QStringList LoadFolder(const QString& folder);

    // The add-ons folders: JOTLET_ADDONS_DIR if set, else the setting
    // "AddonsFolder" of the host, plus "addons" beside the program.
    static QStringList AddonFolders();

  private:
    // Why a loaded library must not register (it was built for another
    // version of the contract, or for none); empty when it may.
    static QString RefusedVersion(QLibrary& lib);

    struct Entry {
        std::string progId;
        std::string description;
        Factory factory;
    };
    std::vector<Entry> m_entries;
    std::vector<std::shared_ptr<void>> m_libraries;  // kept loaded for the process's life
};

}  // namespace hostui
