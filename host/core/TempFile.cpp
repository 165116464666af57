#include "host/core/TempFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/RuntimeError.h"
#include "host/core/FileSystem.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

constexpr std::size_t kRandomChars = 6;

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".jotlet-" and the drawing's name hashed (FNV-1a), then "-".
std::string PrefixFor(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h = (h ^ c) * 16777619u;
    }
    char text[32];
    std::snprintf(text, sizeof text, ".jotlet-%08x-", h);
    return text;
}

std::string RandomChars() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomChars] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const auto seed = static_cast<std::uint64_t>(::getpid()) * 2654435761u ^
                          static_cast<std::uint64_t>(std::time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(seed >> (i * 8));
        }
    }
    std::string out;
    for (unsigned char b : bytes) {
        out += kAlphabet[b % (sizeof kAlphabet - 1)];
    }
    return out;
}

bool SameFile(int fd, const std::string& path) {
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

constexpr std::string_view kSafeTag = "safe-";

// "safe-" and the drawing file's inode in hex, then "-": what follows the
// prefix in the name of a safe copy of that file.
std::string SafeTagFor(std::uint64_t inode) {
    char text[40];
    std::snprintf(text, sizeof text, "safe-%llx-", static_cast<unsigned long long>(inode));
    return text;
}

// Whether `entry` is a name of `prefix` followed by random characters.
bool IsTempName(const std::string& entry, const std::string& prefix) {
    return entry.size() == prefix.size() + kRandomChars &&
           entry.compare(0, prefix.size(), prefix) == 0;
}

// The drawing file's inode that `entry` names a safe copy of, through any of
// the file's names (".jotlet-" + hash + "-safe-" + inode + "-" + random
// characters); nullopt when `entry` is no safe copy's name.
std::optional<std::uint64_t> SafeCopyInode(const std::string& entry) {
    constexpr std::string_view kStart = ".jotlet-";
    constexpr std::size_t kHashDigits = 8;
    constexpr std::size_t kTag = kStart.size() + kHashDigits + 1;
    constexpr std::size_t kHexStart = kTag + kSafeTag.size();
    if (entry.size() < kHexStart + 2 + kRandomChars) {
        return std::nullopt;
    }
    const std::size_t hexEnd = entry.size() - kRandomChars - 1;
    if (entry.compare(0, kStart.size(), kStart) != 0 || entry[kTag - 1] != '-' ||
        entry.compare(kTag, kSafeTag.size(), kSafeTag) != 0 || entry[hexEnd] != '-') {
        return std::nullopt;
    }
    for (std::size_t i = kStart.size(); i < kTag - 1; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(entry[i]))) {
            return std::nullopt;
        }
    }
    std::uint64_t inode = 0;
    const char* end = entry.data() + hexEnd;
    const auto [ptr, ec] = std::from_chars(entry.data() + kHexStart, end, inode, 16);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return inode;
}

// A read record lock on the whole safe copy `fd`, held by its open file
// description for as long as the save lives: readers of the drawing test for
// it without taking anything, which the flock would need.
void ShowLive(int fd) {
    struct flock fl = WholeFile(F_RDLCK);
    (void)::fcntl(fd, F_OFD_SETLK, &fl);
}

// The paths in the folder of `target` of safe copies of its file `inode`,
// saved through any of its names there.
std::vector<std::string> SafeCopiesOf(const std::string& target, std::uint64_t inode) {
    const std::string dir = FolderOf(target);
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        return out;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (SafeCopyInode(name) == inode) {
            out.push_back(dir + "/" + name);
        }
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TempFile CreateTempBeside(const std::string& target, bool replacing) {
    const std::string dir = FolderOf(target);
    const std::string prefix = dir + "/" + PrefixFor(NameOf(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempFile t;
        t.path = prefix + RandomChars();
        t.fd = ::open(t.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      replacing ? 0600 : 0666);
        if (t.fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw base::RuntimeError(
                hostapi::HostError::InvalidOperation,
                "cannot create a file in " + dir + ": " + std::strerror(errno));
        }
        // Locked at once; a cleaner that came first removed it, so start over.
        if (::flock(t.fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(t.fd, t.path)) {
            ::close(t.fd);
            continue;
        }
        return t;
    }
    throw base::RuntimeError(hostapi::HostError::InvalidOperation,
                             "cannot create a temporary file in " + dir);
}

void MarkSafeCopy(TempFile& tmp, const std::string& target, std::uint64_t inode) {
    const std::string dir = FolderOf(target);
    const std::string random = tmp.path.substr(tmp.path.size() - kRandomChars);
    const std::string path = dir + "/" + PrefixFor(NameOf(target)) + SafeTagFor(inode) + random;
    if (::rename(tmp.path.c_str(), path.c_str()) != 0) {
        throw base::RuntimeError(
            hostapi::HostError::InvalidOperation,
            "cannot keep a copy of the drawing in " + dir + ": " + std::strerror(errno));
    }
    tmp.path = path;
    ShowLive(tmp.fd);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::optional<SafeCopy> FindSafeCopy(const std::string& target, std::uint64_t inode) {
    for (const std::string& path : SafeCopiesOf(target, inode)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        struct flock fl = WholeFile(F_WRLCK);
        const bool live = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(fd);
        return SafeCopy{path, live};
    }
    return std::nullopt;
}

std::optional<TempFile> AdoptSafeCopy(const std::string& target, std::uint64_t inode) {
    for (const std::string& path : SafeCopiesOf(target, inode)) {
        TempFile t;
        t.path = path;
        // Only read: its bytes go back over the drawing should the save fail.
        t.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (t.fd < 0) {
            continue;
        }
        struct stat st {};
        if (::fstat(t.fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(t.fd, LOCK_EX | LOCK_NB) == 0 && SameFile(t.fd, path)) {
            ShowLive(t.fd);
            return t;
        }
        ::close(t.fd);
    }
    return std::nullopt;
}

int RemoveLeftoverTemps(const std::string& target) {
    const std::string dir = FolderOf(target);
    const std::string prefix = PrefixFor(NameOf(target));
    const std::string oldPrefix = "." + NameOf(target) + ".saving-";
    struct stat drawing {};
    const bool exists = ::stat(target.c_str(), &drawing) == 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        return 0;
    }
    std::vector<std::string> names;
    std::unordered_set<std::uint64_t> inodes;  // of the folder's other files
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (!SafeCopyInode(name)) {
            inodes.insert(static_cast<std::uint64_t>(e->d_ino));
        }
        names.push_back(std::move(name));
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : names) {
        // A dead save's temporary file of this drawing; a safe copy of the
        // drawing file, which now holds a complete save, through any name; a
        // safe copy made through this name of a file no name here has any
        // more.
        const std::optional<std::uint64_t> inode = SafeCopyInode(name);
        const bool leftover =
            IsTempName(name, prefix) || IsTempName(name, oldPrefix) ||
            (inode && exists && *inode == static_cast<std::uint64_t>(drawing.st_ino)) ||
            (inode && name.compare(0, prefix.size(), prefix) == 0 && inodes.count(*inode) == 0);
        if (!leftover) {
            continue;
        }
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        // Locked while it is removed, so that the writer that made it (if it
        // was just being made) sees it gone and makes another.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            SameFile(fd, path) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace host
