// The machine's memory and the setting that overrides the limits from it.

#include "base/MachineMemory.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/RuntimeError.h"

namespace base {

std::optional<std::uint64_t> PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::nullopt;
    }
    // Widened before multiplying, so the product is formed in 64 bits even where long has 32.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::optional<std::uint64_t> AvailableMemoryBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    // Each line is read as a name, a number and a unit: "MemAvailable: 2048 kB" gives 2097152
    // bytes. A file that cannot be opened, or a line of another shape, ends the loop, and the
    // physical memory answers instead.
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    return PhysicalMemoryBytes();
}

std::optional<std::uint64_t> ParseByteSize(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying, so value * 10 + digit cannot wrap: after 1844674407370955161
        // a 5 still fits and gives UINT64_MAX, a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
        ++i;
    }
    if (i == 0) {
        return std::nullopt;
    }
    int shift = 0;
    if (i < text.size()) {
        switch (std::tolower(static_cast<unsigned char>(text[i]))) {
            case 'k':
                shift = 10;
                break;
            case 'm':
                shift = 20;
                break;
            case 'g':
                shift = 30;
                break;
            case 't':
                shift = 40;
                break;
            // A plain "b" is left unconsumed for the suffix test below, so "12b" passes with no
            // shift while "12bb" does not.
            case 'b':
                break;
            default:
                return std::nullopt;
        }
        if (shift != 0) {
            ++i;
        }
    }
    std::string_view rest = text.substr(i);
    if (!rest.empty() && shift != 0 && (rest[0] == 'i' || rest[0] == 'I')) {
        rest.remove_prefix(1);
    }
    if (!(rest.empty() || rest == "B" || rest == "b")) {
        return std::nullopt;
    }
    // UINT64_MAX >> shift is the largest count whose shift loses no bits: 16777215T passes,
    // 16777216T would be 2 to the 64th and is refused.
    if (value == 0 || (shift != 0 && value > (UINT64_MAX >> shift))) {
        return std::nullopt;
    }
    return value << shift;
}

std::optional<std::uint64_t> MemoryLimitSetting() {
    const char* setting = std::getenv("JOTLET_MEMORY_LIMIT");
    if (setting == nullptr || *setting == '\0') {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> bytes = ParseByteSize(setting);
    // An empty variable counts as unset, but "0" throws, since ParseByteSize refuses zero.
    if (!bytes) {
        throw RuntimeError(5, std::string("JOTLET_MEMORY_LIMIT is \"") + setting +
                                  "\", not a byte count such as 1500M or 2G");
    }
    return bytes;
}

}  // namespace base
