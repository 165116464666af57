/*
 * Implements the handle-based registry calls on top of a tree that a derived class supplies. A
 * call turns its handle into a path and access rights, then passes a lambda to ReadTree or
 * ModifyTree, which runs it on the tree; the lambda's result code comes back through them. Handles
 * hold paths, not nodes, so the key is looked up anew in each call and may turn out to be gone.
 * The mutex here guards the handle table and is released before the tree is touched.
 */
#include "platform/registry/RegistryStore.h"

#include <cstring>

namespace platform {

namespace {

constexpr const char* kCurrentUserRoot = "HKEY_CURRENT_USER";

// Splits a subkey path; false for a leading backslash, an empty name inside
// the path or a name longer than a key name may be. One trailing backslash is
// allowed.
std::int32_t SplitPath(std::string_view subKey, std::vector<std::string>& parts) {
    // Names are appended to what the caller put in parts, the parent's path, so an empty subkey
    // leaves that path as it is and reopens the same key.
    if (subKey.empty())
        return reg::ERROR_SUCCESS;
    if (subKey.front() == '\\')
        return reg::ERROR_BAD_PATHNAME;
    if (subKey.back() == '\\')
        subKey.remove_suffix(1);
    while (true) {
        const std::size_t cut = subKey.find('\\');
        const std::string_view part = subKey.substr(0, cut);
        if (part.empty())
            return reg::ERROR_BAD_PATHNAME;
        if (part.size() > reg::MaxKeyNameLength)
            return reg::ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
        if (cut == std::string_view::npos)
            break;
        subKey.remove_prefix(cut + 1);
    }
    return reg::ERROR_SUCCESS;
}

// The bytes a value hands to a reader: strings with their terminating NUL.
std::string ReadableBytes(const RegistryValue& v) {
    std::string bytes = v.data;
    // Stored strings carry no NUL, so abc is kept as 3 bytes and read as 4.
    if (IsStringType(v.type))
        bytes += '\0';
    return bytes;
}

// Follows the Windows size convention. For 4 bytes, a buffer of 3 gets ERROR_MORE_DATA with the
// size set to 4 and nothing copied; null data gets the size and success. Without a size pointer,
// only null data is accepted, which skips the data altogether.
std::int32_t CopyOut(const std::string& bytes, char* data, std::uint32_t* size) {
    if (!size)
        return data ? reg::ERROR_INVALID_PARAMETER : reg::ERROR_SUCCESS;
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (data && *size < needed) {
        *size = needed;
        return reg::ERROR_MORE_DATA;
    }
    if (data && needed > 0)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return reg::ERROR_SUCCESS;
}

}  // namespace

bool RegistryStore::Resolve(reg::HKEY key, OpenKey& out) const {
    // The root has no entry in the handle table, so it resolves without the lock and with full
    // access.
    if (key == reg::HKEY_CURRENT_USER) {
        out.path = {kCurrentUserRoot};
        out.access = reg::KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(key);
    if (it == m_handles.end())
        return false;
    // A copy, so the caller can go on using it after the lock is released, even if another thread
    // closes the handle.
    out = it->second;
    return true;
}

reg::HKEY RegistryStore::AddHandle(OpenKey key) {
    std::lock_guard lock(m_mutex);
    const reg::HKEY handle = m_nextHandle;
    // The counter only moves forward, so a closed handle's number is not handed out to the next
    // key opened.
    m_nextHandle += 4;
    m_handles.emplace(handle, std::move(key));
    return handle;
}

std::size_t RegistryStore::OpenHandleCount() const {
    std::lock_guard lock(m_mutex);
    return m_handles.size();
}

std::int32_t RegistryStore::RegOpenKeyEx(reg::HKEY key, std::string_view subKey,
                                         std::uint32_t samDesired, reg::HKEY* result) {
    if (!result)
        return reg::ERROR_INVALID_PARAMETER;
    OpenKey parent;
    if (!Resolve(key, parent))
        return reg::ERROR_INVALID_HANDLE;
    // The new handle carries the rights asked for in this call, not those of the parent.
    OpenKey opened{parent.path, samDesired};
    if (const auto rc = SplitPath(subKey, opened.path); rc != reg::ERROR_SUCCESS)
        return rc;
    const auto rc = ReadTree([&](const RegistryTree& tree) {
        if (tree.Find(opened.path))
            return reg::ERROR_SUCCESS;
        // The root itself always exists, even in an empty store.
        return opened.path.size() == 1 ? reg::ERROR_SUCCESS : reg::ERROR_FILE_NOT_FOUND;
    });
    if (rc != reg::ERROR_SUCCESS)
        return rc;
    *result = AddHandle(std::move(opened));
    return reg::ERROR_SUCCESS;
}

std::int32_t RegistryStore::RegCreateKeyEx(reg::HKEY key, std::string_view subKey,
                                           std::uint32_t /*options*/, std::uint32_t samDesired,
                                           reg::HKEY* result, std::uint32_t* disposition) {
    if (!result)
        return reg::ERROR_INVALID_PARAMETER;
    OpenKey parent;
    if (!Resolve(key, parent))
        return reg::ERROR_INVALID_HANDLE;
    OpenKey opened{parent.path, samDesired};
    if (const auto rc = SplitPath(subKey, opened.path); rc != reg::ERROR_SUCCESS)
        return rc;
    bool created = false;
    const auto rc = ModifyTree([&](RegistryTree& tree, bool& changed) {
        // An existing key opens without KEY_CREATE_SUB_KEY, and changed stays false, so
        // FileRegistry does not rewrite its file.
        if (tree.Find(opened.path))
            return reg::ERROR_SUCCESS;
        if ((parent.access & reg::KEY_CREATE_SUB_KEY) == 0)
            return reg::ERROR_ACCESS_DENIED;
        // The parent was there when its handle was opened, so its absence means it was removed
        // since. The root is exempt because an empty store has no node for it.
        if (!tree.Find(parent.path) && parent.path.size() > 1)
            return reg::ERROR_KEY_DELETED;
        // Starts above the root, because the first name in the path is the root's own.
        RegistryKeyNode* node = &tree.Top();
        for (const auto& part : opened.path)
            node = &node->AddSubkey(part);
        changed = created = true;
        return reg::ERROR_SUCCESS;
    });
    if (rc != reg::ERROR_SUCCESS)
        return rc;
    *result = AddHandle(std::move(opened));
    if (disposition)
        *disposition = created ? reg::REG_CREATED_NEW_KEY : reg::REG_OPENED_EXISTING_KEY;
    return reg::ERROR_SUCCESS;
}

std::int32_t RegistryStore::RegQueryValueEx(reg::HKEY key, std::string_view valueName,
                                            std::uint32_t* type, char* data, std::uint32_t* size) {
    OpenKey open;
    if (!Resolve(key, open))
        return reg::ERROR_INVALID_HANDLE;
    if ((open.access & reg::KEY_QUERY_VALUE) == 0)
        return reg::ERROR_ACCESS_DENIED;
    return ReadTree([&](const RegistryTree& tree) {
        const RegistryKeyNode* node = tree.Find(open.path);
        // A missing root just means an empty store, which has no such value; any other missing key
        // was removed after it was opened.
        if (!node)
            return open.path.size() == 1 ? reg::ERROR_FILE_NOT_FOUND : reg::ERROR_KEY_DELETED;
        const RegistryValue* value = node->FindValue(valueName);
        if (!value)
            return reg::ERROR_FILE_NOT_FOUND;
        const auto rc = CopyOut(ReadableBytes(*value), data, size);
        // The type is also given when the buffer is too small, so the caller learns it along with
        // the size needed.
        if (type && (rc == reg::ERROR_SUCCESS || rc == reg::ERROR_MORE_DATA))
            *type = value->type;
        return rc;
    });
}

std::int32_t RegistryStore::RegSetValueEx(reg::HKEY key, std::string_view valueName,
                                          std::uint32_t type, const char* data,
                                          std::uint32_t size) {
    OpenKey open;
    if (!Resolve(key, open))
        return reg::ERROR_INVALID_HANDLE;
    if ((open.access & reg::KEY_SET_VALUE) == 0)
        return reg::ERROR_ACCESS_DENIED;
    if (!data && size > 0)
        return reg::ERROR_INVALID_PARAMETER;
    RegistryValue value{std::string(valueName), type, std::string(data ? data : "", size)};
    // Cuts at the first NUL: the 4 bytes of abc with its NUL become 3. Without a NUL, find returns
    // npos and min keeps the full length.
    if (IsStringType(type))
        value.data.resize(std::min(value.data.size(), value.data.find('\0')));
    return ModifyTree([&](RegistryTree& tree, bool& changed) {
        RegistryKeyNode* node = tree.Find(open.path);
        // The first value written directly under the root of an empty store creates the root's
        // node.
        if (!node && open.path.size() == 1)
            node = &tree.Top().AddSubkey(open.path.front());
        if (!node)
            return reg::ERROR_KEY_DELETED;
        // Writing the same type and data again is not a change, which spares the store a write.
        if (const RegistryValue* old = node->FindValue(value.name);
            old && old->type == value.type && old->data == value.data) {
            return reg::ERROR_SUCCESS;
        }
        // Moves from the captured value, so ModifyTree must not run this lambda a second time.
        node->SetValue(std::move(value));
        changed = true;
        return reg::ERROR_SUCCESS;
    });
}

std::int32_t RegistryStore::RegEnumValue(reg::HKEY key, std::uint32_t index, char* name,
                                         std::uint32_t* nameSize, std::uint32_t* type, char* data,
                                         std::uint32_t* dataSize) {
    if (!name || !nameSize)
        return reg::ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (!Resolve(key, open))
        return reg::ERROR_INVALID_HANDLE;
    if ((open.access & reg::KEY_QUERY_VALUE) == 0)
        return reg::ERROR_ACCESS_DENIED;
    return ReadTree([&](const RegistryTree& tree) {
        const RegistryKeyNode* node = tree.Find(open.path);
        if (!node)
            return open.path.size() == 1 ? reg::ERROR_NO_MORE_ITEMS : reg::ERROR_KEY_DELETED;
        if (index >= node->Values().size())
            return reg::ERROR_NO_MORE_ITEMS;
        const RegistryValue& value = node->Values()[index];
        // The buffer must also hold the NUL: a name of 4 bytes needs a size of 5, and 4 is
        // reported on return. When it is too small, the size is left as it was.
        if (value.name.size() + 1 > *nameSize)
            return reg::ERROR_MORE_DATA;
        // Data goes first, so a data buffer that is too small leaves the name buffer untouched.
        const auto rc = CopyOut(ReadableBytes(value), data, dataSize);
        if (rc != reg::ERROR_SUCCESS)
            return rc;
        std::memcpy(name, value.name.data(), value.name.size());
        name[value.name.size()] = '\0';
        *nameSize = static_cast<std::uint32_t>(value.name.size());
        if (type)
            *type = value.type;
        return reg::ERROR_SUCCESS;
    });
}

std::int32_t RegistryStore::RegCloseKey(reg::HKEY key) {
    if (key == reg::HKEY_CURRENT_USER)
        return reg::ERROR_SUCCESS;
    // Closing drops only the table entry; the key stays in the store. A second close finds no
    // entry and returns ERROR_INVALID_HANDLE.
    std::lock_guard lock(m_mutex);
    return m_handles.erase(key) > 0 ? reg::ERROR_SUCCESS : reg::ERROR_INVALID_HANDLE;
}

}  // namespace platform
