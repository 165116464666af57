#pragma once

// String values in the registry (HKEY_CURRENT_USER), over the platform's
// registry functions. Failures raise base::RuntimeError with the numbers
// below; only EnsureRegistryValue handles failures itself. Texts are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"

namespace modRegistryAPI {

using HKEY = platform::reg::HKEY;
inline constexpr HKEY HKEY_CURRENT_USER = platform::reg::HKEY_CURRENT_USER;

inline constexpr std::int32_t ErrorKeyDoesNotExist = 1000;
inline constexpr std::int32_t ErrorItemDoesNotExist = 1001;
inline constexpr std::int32_t ErrorUnableToCreateKey = 1002;

// Opens an existing key with full access; the caller closes the handle
// (platform::Registry().RegCloseKey). Raises 1000 when it cannot be opened.
HKEY OpenRegistryKey(HKEY root, const std::string& path);

// Creates the key and every missing key above it (an existing key is simply
// opened), then closes it. Raises 1002 on failure.
void MakeRegistryKey(HKEY root, const std::string& path);

// The text of a value of an open key, up to its first NUL. Raises 1001 when
// the value is missing or holds more than 1024 bytes (1023 characters).
std::string QueryRegistryString(HKEY key, const std::string& name);

// Writes a string value (REG_SZ) of an open key; an empty text is written as
// a single space. Raises 1001 on failure.
void WriteRegistryString(HKEY key, const std::string& name, const std::string& text);

// One text per value of the key, "name\data", in enumeration order. The list
// ends early at a value whose name or data is 255 characters or longer.
// Raises 1000 when the key cannot be opened.
std::vector<std::string> ListRegistryValues(HKEY root, const std::string& path);

// Open, query, close; raises as OpenRegistryKey and QueryRegistryString.
std::string GetRegistryString(HKEY root, const std::string& path, const std::string& name);

// Open, write, close; raises as OpenRegistryKey and WriteRegistryString.
void SetRegistryString(HKEY root, const std::string& path, const std::string& name,
                       const std::string& text);

// Makes sure the key and the value exist: a missing key is created, a missing
// value is written with `defaultText`; an existing value keeps its data.
// Value names compare without regard to case. Reports and raises nothing.
void EnsureRegistryValue(HKEY root, const std::string& path, const std::string& name,
                         const std::string& defaultText);

}  // namespace modRegistryAPI
