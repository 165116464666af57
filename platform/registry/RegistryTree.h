#pragma once

// The registry's contents in memory, and their text form: an INI-like file in
// the manner of exported registry files:
//
//   [HKEY_CURRENT_USER\Software\Example]
//   "Name"="text"
//   @="the key's default value"
//   "Bytes"=hex:01,02
//   "Count"=dword:0000002a
//
// Names and string data escape \\ \" \n \r \t and other control bytes as \xHH;
// key names in headers escape %, backslash and control bytes as %HH. Lines the reader
// does not understand, and comments (; or #), are kept and written back, so a
// hand-edited file loses nothing when the program saves it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

struct RegistryValue {
    std::string name;
    std::uint32_t type = 0;
    // String types: the text without NUL; other types: the raw bytes.
    std::string data;
};

class JOTLET_PLATFORM_API RegistryKeyNode {
  public:
    explicit RegistryKeyNode(std::string name = {}) : m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }

    // Null when there is no subkey or value of that name (case ignored).
    RegistryKeyNode* FindSubkey(std::string_view name);
    const RegistryKeyNode* FindSubkey(std::string_view name) const;
    RegistryValue* FindValue(std::string_view name);
    const RegistryValue* FindValue(std::string_view name) const;

    // Returns the existing subkey of that name, or a new one appended.
    RegistryKeyNode& AddSubkey(std::string_view name);
    // Replaces the value of that name (keeping its place and the case of its
    // name) or appends it.
    void SetValue(RegistryValue value);

    const std::vector<RegistryValue>& Values() const { return m_values; }
    const std::vector<std::unique_ptr<RegistryKeyNode>>& Subkeys() const { return m_subkeys; }
    std::vector<std::string>& RawLines() { return m_rawLines; }
    const std::vector<std::string>& RawLines() const { return m_rawLines; }

  private:
    std::string m_name;
    std::vector<RegistryValue> m_values;
    std::vector<std::unique_ptr<RegistryKeyNode>> m_subkeys;
    std::vector<std::string> m_rawLines;
    // Folded name -> position, so that large keys stay fast to look up.
    std::unordered_map<std::string, std::size_t> m_valueIndex;
    std::unordered_map<std::string, std::size_t> m_subkeyIndex;
};

// The whole store: the roots ("HKEY_CURRENT_USER", and any other root a file
// names, kept as it was) are the subkeys of Top().
class JOTLET_PLATFORM_API RegistryTree {
  public:
    // Never fails: what cannot be read is kept as raw lines.
    static RegistryTree Parse(std::string_view text);
    std::string Serialize() const;

    RegistryKeyNode& Top() { return m_top; }
    const RegistryKeyNode& Top() const { return m_top; }

    // The key at `path` (root name first), or null.
    RegistryKeyNode* Find(const std::vector<std::string>& path);
    const RegistryKeyNode* Find(const std::vector<std::string>& path) const;

  private:
    RegistryKeyNode m_top;
    std::vector<std::string> m_preamble;
};

// True for the types whose data is text.
inline bool IsStringType(std::uint32_t type) {
    return type == 1 || type == 2;
}

}  // namespace platform
