#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace hostapi {

// The one run-time error of the system: a number and a description, thrown by
// a failing operation and caught by the procedure that traps errors. Host
// failures carry negative numbers, as the real host's failure codes do.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(std::int32_t number, std::string description)
        : std::runtime_error(description), m_number(number), m_description(std::move(description)) {}

    std::int32_t Number() const noexcept { return m_number; }
    const std::string& Description() const noexcept { return m_description; }

private:
    std::int32_t m_number;
    std::string m_description;
};

// Failure numbers the substitute host raises (HRESULT-like, top bit set).
namespace HostError {
inline constexpr std::int32_t ObjectDeleted = static_cast<std::int32_t>(0x86DB0000u | 0x0A00u);
inline constexpr std::int32_t NoSuchCell = static_cast<std::int32_t>(0x86DB0000u | 0x0B00u);
inline constexpr std::int32_t BadArgument = static_cast<std::int32_t>(0x86DB0000u | 0x0C00u);
inline constexpr std::int32_t InvalidOperation = static_cast<std::int32_t>(0x86DB0000u | 0x0D00u);
inline constexpr std::int32_t OutOfRange = static_cast<std::int32_t>(0x86DB0000u | 0x0E00u);
}  // namespace HostError

}  // namespace hostapi
