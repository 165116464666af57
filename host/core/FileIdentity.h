#pragma once

// What tells one state of a file on disk from another: the file (device and
// inode, so a replacement by rename shows) and its size and modification
// time (so a rewrite in place shows).

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace host {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;

    bool operator==(const FileIdentity&) const = default;

    static FileIdentity FromStat(const struct stat& st);
    // The identity of what `path` names now (following symbolic links);
    // nullopt when it does not exist or cannot be examined.
    static std::optional<FileIdentity> Of(const std::string& path);
    // The identity of an open file.
    static std::optional<FileIdentity> OfDescriptor(int fd);
};

}  // namespace host
