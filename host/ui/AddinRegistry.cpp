/*
 * Keeps the add-in classes the host knows, in the order they were first registered, and creates
 * them by program identifier. LoadFolder opens each shared library of a folder, checks its
 * interface version and hands this registry to its entry point, which can register classes through
 * it. The loaded libraries are held next to the entries because the factories may run code inside
 * them. AddonFolders works out which folders to look in.
 */
#include "host/ui/AddinRegistry.h"
#include "host/ui/HostSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <algorithm>

namespace hostui {

// Registering an identifier again replaces its description and factory in place, so identifiers
// stay unique and keep their position. Identifiers are compared exactly, including case.
void AddinRegistry::Register(const std::string& progId, const std::string& description,
                             Factory factory) {
    if (progId.empty() || !factory) {
        throw base::RuntimeError(hostapi::HostError::BadArgument,
                                 "An add-in class needs a program identifier and a factory.");
    }
    for (Entry& e : m_entries) {
        if (e.progId == progId) {
            e.description = description;
            e.factory = std::move(factory);
            return;
        }
    }
    m_entries.push_back({progId, description, std::move(factory)});
}

bool AddinRegistry::Contains(const std::string& progId) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.progId == progId; });
}

std::vector<std::string> AddinRegistry::ProgIds() const {
    std::vector<std::string> out;
    for (const Entry& e : m_entries) {
        out.push_back(e.progId);
    }
    return out;
}

// Empty both for an unknown identifier and for a class without a description; Contains tells them
// apart.
std::string AddinRegistry::Description(const std::string& progId) const {
    for (const Entry& e : m_entries) {
        if (e.progId == progId) {
            return e.description;
        }
    }
    return {};
}

// Returns a non-null add-in owned by the caller, or throws: BadArgument for an unknown identifier,
// InvalidOperation when the factory fails or yields null.
std::unique_ptr<hostapi::IAddin> AddinRegistry::Create(const std::string& progId) const {
    for (const Entry& e : m_entries) {
        if (e.progId != progId) {
            continue;
        }
        std::unique_ptr<hostapi::IAddin> addin;
        try {
            addin = e.factory();
        } catch (const base::RuntimeError&) {
            // Must stand before the std::exception handler, so that an error already carrying a
            // host error code passes through unchanged and is not wrapped.
            throw;
        } catch (const std::exception& ex) {
            throw base::RuntimeError(
                hostapi::HostError::InvalidOperation,
                "The add-in \"" + progId + "\" could not be created: " + ex.what());
        }
        if (!addin) {
            throw base::RuntimeError(hostapi::HostError::InvalidOperation,
                                     "The add-in \"" + progId + "\" could not be created.");
        }
        return addin;
    }
    throw base::RuntimeError(hostapi::HostError::BadArgument,
                             "No add-in is registered as \"" + progId + "\".");
}

// Gives the reason for refusing a library, or an empty string when it fits. Versions must be
// equal: a newer library is refused just like an older one.
QString AddinRegistry::RefusedVersion(QLibrary& lib) {
    const auto version = reinterpret_cast<hostapi::AddinInterfaceVersionFn>(
        lib.resolve(hostapi::kAddinInterfaceVersionSymbol));
    if (version == nullptr) {
        return QStringLiteral(
                   "built for an add-in interface of no version (no %1); this host "
                   "loads add-ins built for version %2 only")
            .arg(QLatin1String(hostapi::kAddinInterfaceVersionSymbol))
            .arg(hostapi::kAddinInterfaceVersion);
    }
    const int built = version();
    if (built != hostapi::kAddinInterfaceVersion) {
        return QStringLiteral(
                   "built for add-in interface version %1; this host loads add-ins "
                   "built for version %2 only")
            .arg(built)
            .arg(hostapi::kAddinInterfaceVersion);
    }
    return {};
}

// A library that cannot be used adds a message and the loop goes on, so one bad file does not stop
// the others. A missing folder is no error and gives no message.
QStringList AddinRegistry::LoadFolder(const QString& folder) {
    QStringList messages;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        return messages;
    }
    // Sorting by name fixes the load order, which decides whose class stays when two libraries
    // register the same identifier: the later one's.
    const QStringList files =
        dir.entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        const QString path = dir.absoluteFilePath(file);
        auto lib = std::make_shared<QLibrary>(path);
        // Makes unresolved symbols fail in load(), where they become a message, and not later in
        // the middle of a call.
        lib->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!lib->load()) {
            messages << QStringLiteral("%1: %2").arg(file, lib->errorString());
            continue;
        }
        auto entry = reinterpret_cast<hostapi::RegisterAddinsFn>(
            lib->resolve(hostapi::kRegisterAddinsSymbol));
        if (entry == nullptr) {
            messages << QStringLiteral("%1: not an add-in library (no %2)")
                            .arg(file, QLatin1String(hostapi::kRegisterAddinsSymbol));
            lib->unload();
            continue;
        }
        // Has to happen before the entry point runs: entry(this) passes a C++ interface across the
        // library boundary, and both sides must agree on its layout.
        const QString refused = RefusedVersion(*lib);
        if (!refused.isEmpty()) {
            messages << QStringLiteral("%1: %2").arg(path, refused);
            lib->unload();
            continue;
        }
        try {
            entry(this);
        } catch (const std::exception& ex) {
            messages << QStringLiteral("%1: %2").arg(file, QString::fromUtf8(ex.what()));
        }
        // Reached after an exception too, since classes registered before the throw remain in the
        // registry and their factories still need the library's code.
        m_libraries.push_back(std::static_pointer_cast<void>(lib));
    }
    return messages;
}

// Folders come in order of preference: the environment variable, or the configured folder when the
// variable is unset or empty, then the two program locations.
QStringList AddinRegistry::AddonFolders() {
    QStringList out;
    const QByteArray env = qgetenv("JOTLET_ADDONS_DIR");
    if (!env.isEmpty()) {
        out << QString::fromLocal8Bit(env);
    } else {
        const QString configured = HostSettings()->value(QStringLiteral("AddonsFolder")).toString();
        if (!configured.isEmpty()) {
            out << configured;
        }
    }
    // Beside the program in the build tree; where the installed layout puts
    // them otherwise.
    const QDir programs(QCoreApplication::applicationDirPath());
    for (const QString& folder :
         {programs.filePath(QStringLiteral("addons")),
          QDir::cleanPath(programs.filePath(QStringLiteral(JOTLET_ADDONS_FROM_BINDIR)))}) {
        // A program location is listed if it exists, or if the list is still empty. With nothing
        // configured, "addons" beside the program is therefore listed even when absent, and the
        // result has at least one folder.
        if (!out.contains(folder) && (out.isEmpty() || QDir(folder).exists())) {
            out << folder;
        }
    }
    return out;
}

}  // namespace hostui
