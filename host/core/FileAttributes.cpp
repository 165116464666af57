/*
 * Decides whether a save may replace a drawing and carries the old file's ownership, mode and
 * extended attributes over to the new one. WriteProblem returns its reason as text, for the caller
 * to report, while KeepAttributes throws through Fail. KeepAttributes works on an open descriptor
 * for the new file but reads the attributes of the old one by path, so the old file must still be
 * under that name when it runs.
 */
#include "host/core/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/RuntimeError.h"
#include "host/core/FileSystem.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

// The mask leaves at most four octal digits, so 0100644 gives "0644" and the buffer has room to
// spare.
std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Attributes only a privileged process may set, or that the system keeps.
bool MayBeLeft(const std::string& name) {
    return name.rfind("security.", 0) == 0 || name.rfind("trusted.", 0) == 0;
}

[[noreturn]] void Fail(const std::string& text) {
    throw base::RuntimeError(hostapi::HostError::InvalidOperation, text);
}

}  // namespace

std::optional<std::string> WriteProblem(const std::string& path) {
    struct stat st {};
    // When stat fails, as for a drawing not saved before, only the folder decides.
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return "it is not a regular file";
        }
        // The mode bits are tested apart from faccessat because root passes that check even on a
        // 0444 file.
        if ((st.st_mode & 0222) == 0) {
            return "the file is read-only (mode " + Octal(st.st_mode) + ")";
        }
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            return "this user may not write the file (" + std::string(std::strerror(errno)) + ")";
        }
    }
    const std::string dir = FolderOf(path);
    // Making a new name in a folder takes both write and search permission; AT_EACCESS tests the
    // effective user, as the save itself will be.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return "this user may not create files in the folder " + dir + " (" + std::strerror(errno) +
               "); a save writes a new file beside the drawing";
    }
    return std::nullopt;
}

std::string SaveTargetOf(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
        // A link that cannot be resolved falls through, and the path comes back as given.
        if (!ec) {
            return target.string();
        }
    }
    return path;
}

bool GiveOwner(int fd, const struct stat& st) {
    return ::fchown(fd, st.st_uid, st.st_gid) == 0;
}

void KeepAttributes(const std::string& from, const struct stat& st, int fd) {
    // Ownership goes before the mode because changing it can clear the set-user-ID and
    // set-group-ID bits, which fchmod then puts back.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Not this user's to give: keep at least the group when allowed.
        (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
        Fail("cannot keep the file's mode " + Octal(st.st_mode) + " (" + std::strerror(errno) +
             ")");
    }
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) {
        if (errno == ENOTSUP || errno == ENODATA) {
            return;
        }
        Fail("cannot read the file's extended attributes (" + std::string(std::strerror(errno)) +
             ")");
    }
    // The extra byte keeps the buffer non-empty when there are no attributes. A list that outgrows
    // it between the two calls makes the second one fail, and so the save.
    std::vector<char> names(static_cast<std::size_t>(size) + 1);
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) {
        Fail("cannot read the file's extended attributes (" + std::string(std::strerror(errno)) +
             ")");
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const std::string name(names.data() + at);
        // Names lie end to end, each closed by a zero byte: "user.a" at 0 puts the next name at 7.
        at += name.size() + 1;
        if (name.empty()) {
            continue;
        }
        const ssize_t len = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        std::vector<char> value(len > 0 ? static_cast<std::size_t>(len) : 0);
        // An empty value skips the second read and is still set on the new file; a negative length
        // counts as a failed read below.
        const ssize_t got =
            len > 0 ? ::getxattr(from.c_str(), name.c_str(), value.data(), value.size()) : len;
        if (got < 0 ||
            ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
            // errno comes from whichever call failed, since a failed read keeps fsetxattr from
            // running.
            if (MayBeLeft(name) && (errno == EPERM || errno == EACCES || errno == ENOTSUP)) {
                continue;
            }
            Fail("cannot keep the file's extended attribute " + name + " (" + std::strerror(errno) +
                 ")");
        }
    }
}

}  // namespace host
