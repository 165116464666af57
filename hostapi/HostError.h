#pragma once

#include <cstdint>

namespace hostapi {

// Failure numbers the substitute host raises (HRESULT-like, top bit set).
namespace HostError {
inline constexpr std::int32_t ObjectDeleted = static_cast<std::int32_t>(0x86DB0000u | 0x0A00u);
inline constexpr std::int32_t NoSuchCell = static_cast<std::int32_t>(0x86DB0000u | 0x0B00u);
inline constexpr std::int32_t BadArgument = static_cast<std::int32_t>(0x86DB0000u | 0x0C00u);
inline constexpr std::int32_t InvalidOperation = static_cast<std::int32_t>(0x86DB0000u | 0x0D00u);
inline constexpr std::int32_t OutOfRange = static_cast<std::int32_t>(0x86DB0000u | 0x0E00u);
}  // namespace HostError

}  // namespace hostapi
