#pragma once

// Small pieces of file keeping that the package, its temporary files, the
// drawing's lock and the file attributes share.

#include <fcntl.h>

#include <string>

namespace host {

// The folder of `path`: "." for a bare name, "/" for a file in the root.
inline std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A record lock of `type` (F_RDLCK, F_WRLCK, F_UNLCK) over the whole file.
inline struct flock WholeFile(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fl;
}

}  // namespace host
