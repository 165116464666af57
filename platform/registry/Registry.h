#pragma once

// The substitute of the Windows registry functions the settings use: keys
// under HKEY_CURRENT_USER named by backslash paths, string values, and the
// Windows functions' own conventions (handles, result codes, caller buffers
// with sizes in and out). Key and value names compare without regard to case
// and keep the case they were created with.
//
// String values (REG_SZ, REG_EXPAND_SZ) are kept up to their first NUL and
// read back with one terminating NUL. Texts are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/PlatformExport.h"

namespace platform {

namespace reg {

using HKEY = std::uintptr_t;

// The one predefined root the store offers.
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_WRITE_FAULT = 29;
inline constexpr std::int32_t ERROR_LOCK_VIOLATION = 33;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_BAD_PATHNAME = 161;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::int32_t ERROR_KEY_DELETED = 1018;

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;

inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Longest key name (one path component), in characters.
inline constexpr std::size_t MaxKeyNameLength = 255;

}  // namespace reg

// The registry functions. Every call returns reg::ERROR_SUCCESS or a Windows
// error code and leaves its outputs untouched on failure. Handles belong to
// the service instance that returned them; each must be closed once.
class JOTLET_PLATFORM_API IRegistryService {
  public:
    virtual ~IRegistryService() = default;

    // Opens the existing key `subKey` under `key` (a root or an open handle);
    // an empty `subKey` opens `key` itself again. ERROR_FILE_NOT_FOUND when a
    // key of the path is missing, ERROR_BAD_PATHNAME for a path that starts
    // with a backslash or holds an empty name.
    virtual std::int32_t RegOpenKeyEx(reg::HKEY key, std::string_view subKey,
                                      std::uint32_t samDesired, reg::HKEY* result) = 0;

    // Opens `subKey`, creating every missing key of the path first (needs
    // KEY_CREATE_SUB_KEY on `key`). `disposition` (may be null) receives
    // REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
    virtual std::int32_t RegCreateKeyEx(reg::HKEY key, std::string_view subKey,
                                        std::uint32_t options, std::uint32_t samDesired,
                                        reg::HKEY* result, std::uint32_t* disposition) = 0;

    // Reads a value. `*size` is the buffer size in bytes on entry and the
    // bytes stored (or needed) on return; `data` null asks for the size only.
    // ERROR_MORE_DATA when the buffer is too small (nothing copied),
    // ERROR_FILE_NOT_FOUND when there is no such value. `type` may be null.
    virtual std::int32_t RegQueryValueEx(reg::HKEY key, std::string_view valueName,
                                         std::uint32_t* type, char* data, std::uint32_t* size) = 0;

    // Writes `size` bytes of `data` as the value (created when missing).
    // Needs KEY_SET_VALUE on the handle.
    virtual std::int32_t RegSetValueEx(reg::HKEY key, std::string_view valueName,
                                       std::uint32_t type, const char* data,
                                       std::uint32_t size) = 0;

    // The value at `index` (0-based, in the order values were created).
    // `*nameSize` is the name buffer in characters including the NUL on
    // entry, the name's length without it on return. `data`/`dataSize` as in
    // RegQueryValueEx; both may be null to skip the data. ERROR_NO_MORE_ITEMS
    // past the last value, ERROR_MORE_DATA when a buffer is too small.
    virtual std::int32_t RegEnumValue(reg::HKEY key, std::uint32_t index, char* name,
                                      std::uint32_t* nameSize, std::uint32_t* type, char* data,
                                      std::uint32_t* dataSize) = 0;

    // Releases a handle; closing a predefined root does nothing.
    virtual std::int32_t RegCloseKey(reg::HKEY key) = 0;
};

// True when two key or value names are the same name to the registry
// (compared without regard to case).
JOTLET_PLATFORM_API bool RegistryNamesEqual(std::string_view a, std::string_view b);

// The form of a name under which equal names are the same text (case folded).
JOTLET_PLATFORM_API std::string FoldRegistryName(std::string_view name);

// The environment variable that names another file for the default store.
inline constexpr char kRegistryFileVariable[] = "JOTLET_SETTINGS_FILE";

// The file the default store keeps: the file $JOTLET_SETTINGS_FILE names when
// set and not empty, otherwise registry.ini in SettingsFolder()
// (platform/settings/SettingsFiles.h). Only the add-in's settings live there;
// the host keeps its own file beside it.
JOTLET_PLATFORM_API std::string DefaultRegistryFilePath();

// The current registry: the file store at DefaultRegistryFilePath() unless a
// ScopedRegistryOverride is alive.
JOTLET_PLATFORM_API IRegistryService& Registry();

// Installs `service` as Registry() for its lifetime and restores the previous
// one after. `service` must outlive the override.
class JOTLET_PLATFORM_API ScopedRegistryOverride {
  public:
    explicit ScopedRegistryOverride(IRegistryService& service);
    ~ScopedRegistryOverride();
    ScopedRegistryOverride(const ScopedRegistryOverride&) = delete;
    ScopedRegistryOverride& operator=(const ScopedRegistryOverride&) = delete;

  private:
    IRegistryService* m_previous;
};

}  // namespace platform
