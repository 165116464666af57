#pragma once

// The registry functions over a RegistryTree, shared by the file store and the
// scripted store: handles, access rights, path rules and buffer conventions.
// A subclass says how the tree is read and how a change is kept.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTree.h"

namespace platform {

class JOTLET_PLATFORM_API RegistryStore : public IRegistryService {
  public:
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
    std::int32_t RegCloseKey(reg::HKEY key) override;

    // Handles not yet closed.
    std::size_t OpenHandleCount() const;

  protected:
    using Reader = std::function<std::int32_t(const RegistryTree&)>;
    // Returns a result code; sets `changed` when the tree must be kept.
    using Changer = std::function<std::int32_t(RegistryTree&, bool& changed)>;

    // Runs `read` on the current contents; returns its result, or an error
    // code when the contents cannot be read.
    virtual std::int32_t ReadTree(const Reader& read) = 0;
    // Runs `change` on the current contents, re-read under the store's lock,
    // and keeps the result when `change` succeeded and changed something.
    virtual std::int32_t ModifyTree(const Changer& change) = 0;

  private:
    struct OpenKey {
        std::vector<std::string> path;  // root name first
        std::uint32_t access = 0;
    };

    // The path and access of `key` (a root or an open handle), or false.
    bool Resolve(reg::HKEY key, OpenKey& out) const;
    reg::HKEY AddHandle(OpenKey key);

    mutable std::mutex m_mutex;
    std::map<reg::HKEY, OpenKey> m_handles;
    reg::HKEY m_nextHandle = 0x1000;
};

}  // namespace platform
