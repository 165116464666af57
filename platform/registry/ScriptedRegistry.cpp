/*
 * Keeps a registry tree in memory and puts a log and queued failures in front of the base class's
 * registry functions. Each overridden function first logs the call, then returns a queued failure
 * code if there is one, and otherwise hands the call to RegistryStore, which reaches the tree
 * through ReadTree and ModifyTree. Stored and KeyExists look at the tree directly, so they add no
 * log line and use up no failure.
 */
#include "platform/registry/ScriptedRegistry.h"

namespace platform {

namespace {

// "Software\Example" gives HKEY_CURRENT_USER, Software, Example; an empty path gives the root
// alone. Unlike in a header of the text form, an empty part, as after a final backslash, is kept
// and looked up as a name.
std::vector<std::string> CurrentUserPath(const std::string& path) {
    std::vector<std::string> parts{"HKEY_CURRENT_USER"};
    std::size_t start = 0;
    while (start <= path.size() && !path.empty()) {
        const std::size_t cut = path.find('\\', start);
        parts.push_back(path.substr(start, cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }
    return parts;
}

}  // namespace

void ScriptedRegistry::FailNext(Function function, std::int32_t code) {
    m_failures[function].push_back(code);
}

std::optional<std::int32_t> ScriptedRegistry::TakeFailure(Function function) {
    // Codes come out in the order FailNext queued them, one per call. The lookup creates an empty
    // queue for a function that has none.
    auto& queue = m_failures[function];
    if (queue.empty())
        return std::nullopt;
    const auto code = queue.front();
    queue.pop_front();
    return code;
}

std::optional<std::string> ScriptedRegistry::Stored(const std::string& path,
                                                    const std::string& name) const {
    const RegistryKeyNode* node = m_tree.Find(CurrentUserPath(path));
    if (!node)
        return std::nullopt;
    const RegistryValue* value = node->FindValue(name);
    if (!value)
        return std::nullopt;
    return value->data;
}

bool ScriptedRegistry::KeyExists(const std::string& path) const {
    return m_tree.Find(CurrentUserPath(path)) != nullptr;
}

std::int32_t ScriptedRegistry::RegOpenKeyEx(reg::HKEY key, std::string_view subKey,
                                            std::uint32_t samDesired, reg::HKEY* result) {
    m_log.push_back("OpenKey " + std::string(subKey));
    // The call is logged before this check, so one made to fail still appears in the log; the
    // early return leaves `result` untouched.
    if (auto code = TakeFailure(Function::OpenKey))
        return *code;
    return RegistryStore::RegOpenKeyEx(key, subKey, samDesired, result);
}

std::int32_t ScriptedRegistry::RegCreateKeyEx(reg::HKEY key, std::string_view subKey,
                                              std::uint32_t options, std::uint32_t samDesired,
                                              reg::HKEY* result, std::uint32_t* disposition) {
    m_log.push_back("CreateKey " + std::string(subKey));
    if (auto code = TakeFailure(Function::CreateKey))
        return *code;
    return RegistryStore::RegCreateKeyEx(key, subKey, options, samDesired, result, disposition);
}

std::int32_t ScriptedRegistry::RegQueryValueEx(reg::HKEY key, std::string_view valueName,
                                               std::uint32_t* type, char* data,
                                               std::uint32_t* size) {
    m_log.push_back("QueryValue " + std::string(valueName));
    if (auto code = TakeFailure(Function::QueryValue))
        return *code;
    return RegistryStore::RegQueryValueEx(key, valueName, type, data, size);
}

std::int32_t ScriptedRegistry::RegSetValueEx(reg::HKEY key, std::string_view valueName,
                                             std::uint32_t type, const char* data,
                                             std::uint32_t size) {
    std::string shown(data ? data : "", size);
    // Cuts the text at its first NUL: "ab" passed with size 3 is logged as ab. Without a NUL, find
    // gives npos and min keeps the full length.
    shown.resize(std::min(shown.size(), shown.find('\0')));
    m_log.push_back("SetValue " + std::string(valueName) + "=" + shown);
    if (auto code = TakeFailure(Function::SetValue))
        return *code;
    return RegistryStore::RegSetValueEx(key, valueName, type, data, size);
}

std::int32_t ScriptedRegistry::RegEnumValue(reg::HKEY key, std::uint32_t index, char* name,
                                            std::uint32_t* nameSize, std::uint32_t* type,
                                            char* data, std::uint32_t* dataSize) {
    m_log.push_back("EnumValue " + std::to_string(index));
    if (auto code = TakeFailure(Function::EnumValue))
        return *code;
    return RegistryStore::RegEnumValue(key, index, name, nameSize, type, data, dataSize);
}

std::int32_t ScriptedRegistry::ReadTree(const Reader& read) {
    return read(m_tree);
}

std::int32_t ScriptedRegistry::ModifyTree(const Changer& change) {
    // Work on a copy so that a failing change leaves the store as it was.
    RegistryTree copy = RegistryTree::Parse(m_tree.Serialize());
    bool changed = false;
    const auto rc = change(copy, changed);
    // Replacing the tree frees its old nodes, so no pointer into it may be kept across a change.
    // When `change` succeeds but leaves `changed` false, the copy is dropped.
    if (rc == reg::ERROR_SUCCESS && changed)
        m_tree = std::move(copy);
    return rc;
}

}  // namespace platform
