#include "host/core/DrawingLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "base/RuntimeError.h"
#include "host/core/FileAttributes.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// Our programs write "jotlet:<program>:<pid>" in the entry's last field.
constexpr std::string_view kOwnMark = "jotlet:";

std::string Escape(const std::string& field) {
    std::string out;
    for (char c : field) {
        if (c == ',' || c == ';' || c == '\\') {
            out += '\\';
        }
        // An entry is one line; a line break in a name would end it.
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    off_t at = 0;
    while (out.size() < 65536) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return out;
}

bool SameFile(int fd, const std::string& path) {
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

// A lock file that no live process of ours holds but that one of ours wrote
// on this host: its writer died without removing it.
bool IsStaleOwn(const LockHolder& holder) {
    return holder.program.rfind(kOwnMark, 0) == 0 && holder.host == HostName();
}

std::string Strerror() {
    return std::strerror(errno);
}

}  // namespace

std::string LockHolder::Describe() const {
    if (login.empty() && fullName.empty()) {
        return "another program";
    }
    std::string who = login;
    if (!host.empty()) {
        who += " on " + host;
    }
    if (!fullName.empty()) {
        who = fullName + " (" + who + ")";
    }
    if (!since.empty()) {
        who += " since " + since;
    }
    // Our own programs name themselves: "jotlet:<program>:<pid>".
    if (program.rfind(kOwnMark, 0) == 0) {
        const std::string rest = program.substr(kOwnMark.size());
        who += " (" + rest.substr(0, rest.find(':')) + ")";
    }
    return who;
}

std::string DrawingLock::LockFilePath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + ".~lock." + name + "#";
}

std::string DrawingLock::OwnEntry(const std::string& program) {
    std::string fullName;
    std::string login;
    if (const passwd* pw = ::getpwuid(::geteuid())) {
        login = pw->pw_name ? pw->pw_name : "";
        if (pw->pw_gecos) {
            fullName = pw->pw_gecos;
            fullName = fullName.substr(0, fullName.find(','));
        }
    }
    if (login.empty()) {
        login = std::to_string(::geteuid());
    }
    char when[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
    return Escape(fullName) + "," + Escape(login) + "," + Escape(HostName()) + "," + when + "," +
           Escape(std::string(kOwnMark) + program + ":" + std::to_string(::getpid())) + ";";
}

std::optional<LockHolder> DrawingLock::ParseEntry(const std::string& text) {
    std::string fields[5];
    std::size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        bool escaped = false;
        while (true) {
            if (pos >= text.size()) {
                return std::nullopt;
            }
            const char c = text[pos++];
            if (escaped) {
                if (c != ',' && c != ';' && c != '\\') {
                    return std::nullopt;
                }
                fields[i] += c;
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == ',' || c == ';') {
                if ((c == ';') != (i == 4)) {
                    return std::nullopt;
                }
                break;
            } else {
                fields[i] += c;
            }
        }
    }
    LockHolder h;
    h.fullName = fields[0];
    h.login = fields[1];
    h.host = fields[2];
    h.since = fields[3];
    h.program = fields[4];
    return h;
}

DrawingLock::Outcome DrawingLock::TryOnce(const std::string& named, const std::string& program,
                                          std::unique_ptr<DrawingLock>& lock,
                                          std::optional<LockHolder>& holder, std::string& problem) {
    // Through a symbolic link the file it names is locked, as it is saved.
    const std::string path = SaveTargetOf(named);
    const std::string lockFile = LockFilePath(path);
    // A holder that lets go removes its lock file; whoever waited on the old
    // file then finds the name gone or new, and tries again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::unique_ptr<DrawingLock> l(new DrawingLock());
        l->m_path = path;
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EACCES) {
            // Another user's lock file: honoured while its holder lives.
            const int rfd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (rfd >= 0) {
                const bool live = ::flock(rfd, LOCK_EX | LOCK_NB) != 0;
                std::optional<LockHolder> entry = ParseEntry(ReadAll(rfd));
                if (!live && entry && IsStaleOwn(*entry) && SameFile(rfd, lockFile) &&
                    ::unlink(lockFile.c_str()) == 0) {
                    ::close(rfd);
                    continue;
                }
                ::close(rfd);
                holder = entry.value_or(LockHolder{});
                holder->lockFile = lockFile;
                return Outcome::Held;
            }
            errno = EACCES;
        }
        if (fd < 0 && errno != ENAMETOOLONG) {
            problem = lockFile + ": cannot create the lock file (" + Strerror() + ")";
            return Outcome::Failed;
        }
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int e = errno;
                const std::string text = ReadAll(fd);
                ::close(fd);
                if (e != EWOULDBLOCK) {
                    problem = lockFile + ": cannot lock (" + std::strerror(e) + ")";
                    return Outcome::Failed;
                }
                holder = ParseEntry(text).value_or(LockHolder{});
                holder->lockFile = lockFile;
                return Outcome::Held;
            }
            if (!SameFile(fd, lockFile)) {
                ::close(fd);
                continue;
            }
            const std::string text = ReadAll(fd);
            if (!text.empty()) {
                std::optional<LockHolder> entry = ParseEntry(text);
                if (!entry || !IsStaleOwn(*entry)) {
                    ::close(fd);
                    holder = entry.value_or(LockHolder{});
                    holder->lockFile = lockFile;
                    return Outcome::Held;
                }
            }
            const std::string own = OwnEntry(program);
            if (::ftruncate(fd, 0) != 0 ||
                ::pwrite(fd, own.data(), own.size(), 0) != static_cast<ssize_t>(own.size())) {
                problem = lockFile + ": cannot write the lock file (" + Strerror() + ")";
                ::unlink(lockFile.c_str());
                ::close(fd);
                return Outcome::Failed;
            }
            l->m_lockFd = fd;
            l->m_lockFile = lockFile;
        }
        const int dfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (dfd >= 0) {
            if (::flock(dfd, LOCK_EX | LOCK_NB) != 0) {
                ::close(dfd);
                holder = LockHolder{};
                return Outcome::Held;
            }
            if (!SameFile(dfd, path)) {
                ::close(dfd);
                continue;
            }
            l->m_drawingFd = dfd;
        }
        // A drawing that does not exist yet, or that this user may not read,
        // has no file to lock.
        lock = std::move(l);
        return Outcome::Taken;
    }
    holder = LockHolder{};
    return Outcome::Held;
}

std::unique_ptr<DrawingLock> DrawingLock::TryAcquire(const std::string& path,
                                                     const std::string& program,
                                                     std::optional<LockHolder>* holder) {
    std::unique_ptr<DrawingLock> lock;
    std::optional<LockHolder> who;
    std::string problem;
    TryOnce(path, program, lock, who, problem);
    if (holder) {
        *holder = who;
    }
    return lock;
}

std::unique_ptr<DrawingLock> DrawingLock::Acquire(const std::string& path,
                                                  std::chrono::milliseconds wait,
                                                  const std::string& program) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(5);
    while (true) {
        std::unique_ptr<DrawingLock> lock;
        std::optional<LockHolder> holder;
        std::string problem;
        switch (TryOnce(path, program, lock, holder, problem)) {
            case Outcome::Taken:
                return lock;
            case Outcome::Failed:
                throw RuntimeError(HostError::InvalidOperation, path + ": " + problem);
            case Outcome::Held:
                break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::string text = path + ": the drawing is locked by " + holder->Describe();
            if (!holder->lockFile.empty() && holder->program.rfind(kOwnMark, 0) != 0) {
                text += "; if nobody is working on it, remove " + holder->lockFile;
            } else if (!holder->lockFile.empty()) {
                text += "; try again when it is done";
            }
            throw RuntimeError(HostError::InvalidOperation, text);
        }
        std::this_thread::sleep_for(
            std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now()) +
                                std::chrono::milliseconds(1)));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

std::optional<LockHolder> DrawingLock::HeldBy(const std::string& named) {
    const std::string path = SaveTargetOf(named);
    const std::string lockFile = LockFilePath(path);
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const bool live = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        const std::string text = ReadAll(fd);
        ::close(fd);
        std::optional<LockHolder> entry = ParseEntry(text);
        if (live || (!text.empty() && (!entry || !IsStaleOwn(*entry)))) {
            LockHolder h = entry.value_or(LockHolder{});
            h.lockFile = lockFile;
            return h;
        }
    }
    const int dfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (dfd >= 0) {
        const bool live = ::flock(dfd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(dfd);
        if (live) {
            return LockHolder{};
        }
    }
    return std::nullopt;
}

bool DrawingLock::RemoveStale(const std::string& named) {
    const std::string lockFile = LockFilePath(SaveTargetOf(named));
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const std::optional<LockHolder> entry = ParseEntry(ReadAll(fd));
        removed = entry && IsStaleOwn(*entry) && SameFile(fd, lockFile) &&
                  ::unlink(lockFile.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

DrawingLock::~DrawingLock() {
    if (m_drawingFd >= 0) {
        ::close(m_drawingFd);
    }
    if (m_lockFd >= 0) {
        // Removed while still locked, so that no one takes over a file that
        // is about to vanish.
        if (SameFile(m_lockFd, m_lockFile)) {
            ::unlink(m_lockFile.c_str());
        }
        ::close(m_lockFd);
    }
}

}  // namespace host
