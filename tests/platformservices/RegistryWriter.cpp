// Helper for the two-process test: writes `count` string values named
// "<prefix><i>" under HKEY_CURRENT_USER\Shared of the registry file `file`.
// Usage: registry_writer <file> <prefix> <count>. Exits 1 on the first failure.

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry/FileRegistry.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer <file> <prefix> <count>\n");
        return 2;
    }
    platform::FileRegistry registry(QString::fromLocal8Bit(argv[1]));
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(argv[2]) + std::to_string(i);
        platform::reg::HKEY key = 0;
        if (registry.RegCreateKeyEx(platform::reg::HKEY_CURRENT_USER, "Shared", 0,
                                    platform::reg::KEY_ALL_ACCESS, &key,
                                    nullptr) != platform::reg::ERROR_SUCCESS) {
            return 1;
        }
        const auto rc = registry.RegSetValueEx(key, name, platform::reg::REG_SZ, name.c_str(),
                                               static_cast<std::uint32_t>(name.size() + 1));
        registry.RegCloseKey(key);
        if (rc != platform::reg::ERROR_SUCCESS)
            return 1;
    }
    return 0;
}
