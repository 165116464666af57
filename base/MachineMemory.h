#pragma once

// The machine's memory, for limits that follow it instead of a constant, and
// the one setting that overrides them: JOTLET_MEMORY_LIMIT, a byte count
// as people write it ("1500M", "2G", "512k", "123456").

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// Physical memory; nullopt when the system does not say.
std::optional<std::uint64_t> PhysicalMemoryBytes();
// Memory that can be taken without pushing other programs out
// (MemAvailable of /proc/meminfo), or the physical memory where that is
// not known; nullopt when neither is.
std::optional<std::uint64_t> AvailableMemoryBytes();
// "123", "64k", "1500M", "2G", "1T" (binary multiples, case-insensitive,
// an optional trailing "B"/"iB"); nullopt for anything else or zero.
std::optional<std::uint64_t> ParseByteSize(std::string_view text);
// JOTLET_MEMORY_LIMIT when set; throws base::RuntimeError naming it when it
// is set but not a byte count.
std::optional<std::uint64_t> MemoryLimitSetting();

}  // namespace base
