#include "host/core/TempFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

constexpr std::size_t kRandomChars = 6;

std::string DirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

bool IsLeftoverName(const std::string& entry, const std::string& prefix,
                    const std::string& oldPrefix) {
    auto matches = [&](const std::string& p) {
        return entry.size() == p.size() + kRandomChars && entry.compare(0, p.size(), p) == 0;
    };
    return matches(prefix) || matches(oldPrefix);
}

}  // namespace

TempFile CreateTempBeside(const std::string& target, bool replacing) {
    const std::string dir = DirOf(target);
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

int RemoveLeftoverTemps(const std::string& target) {
    const std::string dir = DirOf(target);
    const std::string prefix = PrefixFor(NameOf(target));
    const std::string oldPrefix = "." + NameOf(target) + ".saving-";
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        return 0;
    }
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] != '.' || !IsLeftoverName(name, prefix, oldPrefix)) {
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
    ::closedir(d);
    return removed;
}

}  // namespace host
