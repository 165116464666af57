#pragma once

// A registry in memory for tests: the same semantics as the file store, a log
// of the calls made, and failures queued per function.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/registry/RegistryStore.h"

namespace platform {

class JOTLET_PLATFORM_API ScriptedRegistry : public RegistryStore {
  public:
    enum class Function { OpenKey, CreateKey, QueryValue, SetValue, EnumValue };

    // The next call of `function` returns `code` without doing anything.
    void FailNext(Function function, std::int32_t code);

    // The stored data of a value under HKEY_CURRENT_USER\`path`, or nullopt.
    std::optional<std::string> Stored(const std::string& path, const std::string& name) const;
    bool KeyExists(const std::string& path) const;

    // One line per call: "OpenKey <subkey>", "CreateKey <subkey>",
    // "QueryValue <name>", "SetValue <name>=<data>", "EnumValue <index>".
    const std::vector<std::string>& Log() const { return m_log; }

    std::int32_t RegOpenKeyEx(reg::HKEY key, std::string_view subKey, std::uint32_t samDesired,
                              reg::HKEY* result) override;
    std::int32_t RegCreateKeyEx(reg::HKEY key, std::string_view subKey, std::uint32_t options,
                                std::uint32_t samDesired, reg::HKEY* result,
                                std::uint32_t* disposition) override;
    std::int32_t RegQueryValueEx(reg::HKEY key, std::string_view valueName, std::uint32_t* type,
                                 char* data, std::uint32_t* size) override;
    std::int32_t RegSetValueEx(reg::HKEY key, std::string_view valueName, std::uint32_t type,
                               const char* data, std::uint32_t size) override;
    std::int32_t RegEnumValue(reg::HKEY key, std::uint32_t index, char* name,
                              std::uint32_t* nameSize, std::uint32_t* type, char* data,
                              std::uint32_t* dataSize) override;

  protected:
    std::int32_t ReadTree(const Reader& read) override;
    std::int32_t ModifyTree(const Changer& change) override;

  private:
    std::optional<std::int32_t> TakeFailure(Function function);

    RegistryTree m_tree;
    std::map<Function, std::deque<std::int32_t>> m_failures;
    std::vector<std::string> m_log;
};

}  // namespace platform
