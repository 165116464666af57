/*
 * Reads and writes registry texts through the platform's registry functions and turns their
 * failing status codes into RuntimeError. The query and write functions work on a key that is
 * already open; the functions taking a path open it, leave the closing to a KeyCloser and then
 * work on the handle. EnsureRegistryValue combines these steps and absorbs the run-time errors
 * they raise. No handle is kept between calls, except that the caller of OpenRegistryKey owns what
 * it gets.
 */
#include "settings/modRegistryAPI.h"

#include <array>

#include "base/RuntimeError.h"

namespace modRegistryAPI {

namespace reg = platform::reg;
using base::RuntimeError;

namespace {

constexpr std::uint32_t kQueryBufferSize = 1024;
// Limits name and data alike in ListRegistryValues, the NUL included, so 254 characters is the
// longest that fits.
constexpr std::uint32_t kEnumBufferSize = 255;
// The longest value name the registry allows, plus its NUL.
constexpr std::uint32_t kMaxValueNameBuffer = 16384;

// The default case serves ErrorUnableToCreateKey; any other unlisted number would keep its value
// and get the same text.
[[noreturn]] void Raise(std::int32_t number) {
    switch (number) {
        case ErrorKeyDoesNotExist:
            throw RuntimeError(number, "Registry Key does not exist");
        case ErrorItemDoesNotExist:
            throw RuntimeError(number, "Item does not exist for this registry key");
        default:
            throw RuntimeError(number, "Unable to create the registry key");
    }
}

// Closes a key handle when it goes out of scope.
class KeyCloser {
  public:
    // Takes ownership of a handle that was opened successfully; the destructor closes it without
    // checking it.
    explicit KeyCloser(HKEY key) : m_key(key) {}
    ~KeyCloser() { platform::Registry().RegCloseKey(m_key); }
    // Not copyable, because two copies would close the same handle twice.
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

  private:
    HKEY m_key;
};

// The names of all values of the key, however long their data.
std::vector<std::string> ListValueNames(HKEY key) {
    std::vector<std::string> names;
    std::vector<char> name(kMaxValueNameBuffer);
    for (std::uint32_t index = 0;; ++index) {
        // Reset on each pass, because the call replaces it with the length found: after a name of
        // 4 characters the next call would otherwise be offered room for only 4.
        std::uint32_t nameSize = kMaxValueNameBuffer;
        // No type or data is asked for, so long data cannot make the call fail and end the list
        // early.
        if (platform::Registry().RegEnumValue(key, index, name.data(), &nameSize, nullptr, nullptr,
                                              nullptr) != reg::ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name.data(), nameSize);
    }
    return names;
}

}  // namespace

HKEY OpenRegistryKey(HKEY root, const std::string& path) {
    HKEY key = 0;
    // Whatever the reason for the failure, the caller sees error 1000. Full access is requested
    // even when the key will only be read.
    if (platform::Registry().RegOpenKeyEx(root, path, reg::KEY_ALL_ACCESS, &key) !=
        reg::ERROR_SUCCESS) {
        Raise(ErrorKeyDoesNotExist);
    }
    return key;
}

void MakeRegistryKey(HKEY root, const std::string& path) {
    HKEY key = 0;
    // Filled in by the call but not read: a new key and an existing one are treated alike.
    std::uint32_t disposition = 0;
    if (platform::Registry().RegCreateKeyEx(root, path, reg::REG_OPTION_NON_VOLATILE,
                                            reg::KEY_ALL_ACCESS, &key,
                                            &disposition) != reg::ERROR_SUCCESS) {
        Raise(ErrorUnableToCreateKey);
    }
    platform::Registry().RegCloseKey(key);
}

std::string QueryRegistryString(HKEY key, const std::string& name) {
    std::array<char, kQueryBufferSize> buffer{};
    // Goes in as the buffer's capacity and comes back as the number of bytes stored.
    std::uint32_t size = kQueryBufferSize;
    std::uint32_t type = 0;
    if (platform::Registry().RegQueryValueEx(key, name, &type, buffer.data(), &size) !=
        reg::ERROR_SUCCESS) {
        Raise(ErrorItemDoesNotExist);
    }
    std::string text(buffer.data(), size);
    // The size may count the terminating NUL: "0" stored as two bytes is cut back to one
    // character. Without a NUL, find gives npos and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

void WriteRegistryString(HKEY key, const std::string& name, const std::string& text) {
    // An empty text reads back as one space, so readers that care must trim it.
    const std::string stored = text.empty() ? std::string(" ") : text;
    // The data handed over includes the terminating NUL.
    if (platform::Registry().RegSetValueEx(key, name, reg::REG_SZ, stored.c_str(),
                                           static_cast<std::uint32_t>(stored.size() + 1)) !=
        reg::ERROR_SUCCESS) {
        Raise(ErrorItemDoesNotExist);
    }
}

std::vector<std::string> ListRegistryValues(HKEY root, const std::string& path) {
    const HKEY key = OpenRegistryKey(root, path);
    KeyCloser closer(key);
    std::vector<std::string> entries;
    for (std::uint32_t index = 0;; ++index) {
        // Fresh zeroed buffers on each pass: the texts below are cut at the first NUL of the whole
        // array, not at the returned sizes, so leftovers of a longer entry would show up.
        std::array<char, kEnumBufferSize> name{};
        std::array<char, kEnumBufferSize> data{};
        std::uint32_t nameSize = kEnumBufferSize;
        std::uint32_t dataSize = kEnumBufferSize;
        std::uint32_t type = 0;
        if (platform::Registry().RegEnumValue(key, index, name.data(), &nameSize, &type,
                                              data.data(), &dataSize) != reg::ERROR_SUCCESS) {
            break;
        }
        std::string nameText(name.data(), name.size());
        std::string dataText(data.data(), data.size());
        // A value Name holding abc becomes Name\abc.
        entries.push_back(nameText.substr(0, nameText.find('\0')) + "\\" +
                          dataText.substr(0, dataText.find('\0')));
    }
    return entries;
}

std::string GetRegistryString(HKEY root, const std::string& path, const std::string& name) {
    const HKEY key = OpenRegistryKey(root, path);
    // Declared before the query so that the key is closed even when the query raises.
    KeyCloser closer(key);
    return QueryRegistryString(key, name);
}

void SetRegistryString(HKEY root, const std::string& path, const std::string& name,
                       const std::string& text) {
    const HKEY key = OpenRegistryKey(root, path);
    KeyCloser closer(key);
    WriteRegistryString(key, name, text);
}

void EnsureRegistryValue(HKEY root, const std::string& path, const std::string& name,
                         const std::string& defaultText) {
    // Each step that fails creates the key and goes on with the next step.
    auto recover = [&] {
        // A second failure is dropped here, so that the caller's next step is still tried.
        try {
            MakeRegistryKey(root, path);
        } catch (const RuntimeError&) {
        }
    };

    try {
        HKEY key = 0;
        // Opened directly rather than through OpenRegistryKey, since a missing key is an expected
        // case here and not an error.
        if (platform::Registry().RegOpenKeyEx(root, path, reg::KEY_ALL_ACCESS, &key) ==
            reg::ERROR_SUCCESS) {
            platform::Registry().RegCloseKey(key);
        } else {
            MakeRegistryKey(root, path);
        }
    } catch (const RuntimeError&) {
        recover();
    }

    // The value is present when one of the key's values has that very name;
    // its data, or a name that merely contains it, does not count.
    bool present = false;
    try {
        const HKEY key = OpenRegistryKey(root, path);
        KeyCloser closer(key);
        for (const auto& valueName : ListValueNames(key)) {
            if (platform::RegistryNamesEqual(valueName, name)) {
                present = true;
                break;
            }
        }
    } catch (const RuntimeError&) {
        // The flag is still false when the key could not be opened, so the default is written
        // below if the key can be opened by then.
        recover();
    }

    if (!present) {
        try {
            SetRegistryString(root, path, name, defaultText);
        } catch (const RuntimeError&) {
            recover();
        }
    }
}

}  // namespace modRegistryAPI
