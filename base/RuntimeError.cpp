/*
 * Keeps the text twice: copied into the base for what(), then moved into m_description.
 */
#include "base/RuntimeError.h"

#include <utility>

namespace base {

RuntimeError::RuntimeError(std::int32_t number, std::string description)
    : std::runtime_error(description), m_number(number), m_description(std::move(description)) {}

}  // namespace base
