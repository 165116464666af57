/*
 * Compares registry names without regard to case and hands out the current registry, either the
 * installed override or a file store. Overrides restore the pointer they found, so they must nest.
 */
#include "platform/registry/Registry.h"

#include <QString>

#include "platform/registry/FileRegistry.h"
#include "platform/settings/SettingsFiles.h"

namespace platform {

namespace {

IRegistryService* g_registryOverride = nullptr;

bool IsAscii(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

char AsciiLower(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

}  // namespace

std::string FoldRegistryName(std::string_view name) {
    if (IsAscii(name)) {
        std::string folded(name);
        for (char& ch : folded)
            ch = AsciiLower(ch);
        return folded;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
        .toCaseFolded()
        .toStdString();
}

bool RegistryNamesEqual(std::string_view a, std::string_view b) {
    // Sizes tell names apart only when both are ASCII: the Kelvin sign takes three bytes in UTF-8
    // yet folds to the one-byte k.
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (AsciiLower(a[i]) != AsciiLower(b[i]))
                return false;
        return true;
    }
    return FoldRegistryName(a) == FoldRegistryName(b);
}

std::string DefaultRegistryFilePath() {
    return SettingsFilePath(kRegistryFileVariable, "registry.ini").toStdString();
}

IRegistryService& Registry() {
    if (g_registryOverride)
        return *g_registryOverride;
    // The path is worked out once, at the first call that finds no override; changing the
    // environment variable later has no effect.
    static FileRegistry fileRegistry(QString::fromStdString(DefaultRegistryFilePath()));
    return fileRegistry;
}

ScopedRegistryOverride::ScopedRegistryOverride(IRegistryService& service)
    : m_previous(g_registryOverride) {
    g_registryOverride = &service;
}

ScopedRegistryOverride::~ScopedRegistryOverride() {
    g_registryOverride = m_previous;
}

}  // namespace platform
