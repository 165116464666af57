#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace base {

// The one run-time error of the system: a number and a description, thrown by
// a failing operation and caught by the procedure that traps errors. Host
// failures carry negative numbers, as the real host's failure codes do.
class RuntimeError : public std::runtime_error {
  public:
    RuntimeError(std::int32_t number, std::string description);

    std::int32_t Number() const noexcept { return m_number; }
    const std::string& Description() const noexcept { return m_description; }

  private:
    std::int32_t m_number;
    std::string m_description;
};

}  // namespace base
