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
#include <vector>

#include "base/RuntimeError.h"
#include "host/core/FileAttributes.h"
#include "host/core/FileSystem.h"
#include "host/core/TempFile.h"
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

// How long an empty lock file counts as one whose writer is still writing its
// entry (other programs create the file and then write it).
constexpr std::chrono::seconds kEntryGrace{2};

bool BeingWritten(int fd) {
    struct stat st {};
    timespec now{};
    if (::fstat(fd, &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return true;
    }
    const auto age = std::chrono::seconds(now.tv_sec - st.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - st.st_mtim.tv_nsec);
    return age < kEntryGrace && age > -kEntryGrace;
}

// A new file without a name in the folder of `path`, locked, in a TempFile
// with no path; fd -1 when the file system makes none.
TempFile UnnamedFileBeside(const std::string& path) {
    const std::string dir = FolderOf(path);
    TempFile t;
    t.fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (t.fd >= 0 && ::flock(t.fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(t.fd);
        t.fd = -1;
    }
    return t;
}

// Whether another open file (another process's, or another of this one's)
// holds a write record lock on the open file `fd`, as other office programs
// take on a drawing they edit.
bool RecordLockedByOther(int fd) {
    struct flock fl = WholeFile(F_RDLCK);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) {
        // A kernel without open-file-description locks: another process's.
        fl = WholeFile(F_RDLCK);
        if (::fcntl(fd, F_GETLK, &fl) != 0) {
            return false;
        }
    }
    return fl.l_type != F_UNLCK;
}

// A record lock on the whole of `fd`, held by its open file description (so
// closing another descriptor of the file in this process keeps it).
bool SetRecordLock(int fd, short type) {
    struct flock fl = WholeFile(type);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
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
    // getpwuid_r: several threads may take locks at once, and getpwuid's
    // record is shared by all of them.
    passwd record{};
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &record, buffer.data(), buffer.size(), &pw) == 0 && pw) {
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

DrawingLock::Outcome DrawingLock::ExamineLockFile(const std::string& lockFile,
                                                  std::optional<LockHolder>& holder,
                                                  std::string& problem) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENAMETOOLONG) {
            return Outcome::Taken;
        }
        // One we may not even read (another user's) is honoured as it is.
        holder = LockHolder{};
        holder->lockFile = lockFile;
        return Outcome::Held;
    }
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
        return Outcome::Again;
    }
    const std::string text = ReadAll(fd);
    const std::optional<LockHolder> entry = ParseEntry(text);
    const bool stale = text.empty() ? !BeingWritten(fd) : entry && IsStaleOwn(*entry);
    if (stale) {
        // Removed while we hold its flock: whoever waits on it finds the name
        // gone and tries again.
        ::unlink(lockFile.c_str());
        ::close(fd);
        return Outcome::Again;
    }
    ::close(fd);
    holder = entry.value_or(LockHolder{});
    holder->lockFile = lockFile;
    return Outcome::Held;
}

DrawingLock::Outcome DrawingLock::CreateLockFile(const std::string& lockFile,
                                                 const std::string& program, DrawingLock& l,
                                                 std::string& problem) {
    // The entry is written to a file of its own, locked, and only then linked
    // under the lock file's name, which fails when the name exists: nobody
    // ever reads the lock file of a live holder without its entry. The file
    // has no name until then where the file system allows; elsewhere it is a
    // temporary file beside the drawing.
    const std::string own = OwnEntry(program);
    const auto write = [&](TempFile& t) {
        if (::pwrite(t.fd, own.data(), own.size(), 0) == static_cast<ssize_t>(own.size())) {
            return true;
        }
        problem = lockFile + ": cannot write the lock file (" + Strerror() + ")";
        if (!t.path.empty()) {
            ::unlink(t.path.c_str());
        }
        ::close(t.fd);
        return false;
    };
    int linked = -1;
    int e = 0;
    TempFile temp = UnnamedFileBeside(lockFile);
    if (temp.fd >= 0) {
        if (!write(temp)) {
            return Outcome::Failed;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, lockFile.c_str(), AT_SYMLINK_FOLLOW);
        e = errno;
        if (linked != 0 && e == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            // No /proc to name the file by.
            ::close(temp.fd);
            temp.fd = -1;
        }
    }
    if (temp.fd < 0) {
        try {
            temp = CreateTempBeside(lockFile, false);
        } catch (const RuntimeError& err) {
            problem = lockFile + ": cannot create the lock file (" + err.Description() + ")";
            return Outcome::Failed;
        }
        if (!write(temp)) {
            return Outcome::Failed;
        }
        linked = ::link(temp.path.c_str(), lockFile.c_str());
        e = errno;
        ::unlink(temp.path.c_str());
    }
    if (linked == 0) {
        l.m_lockFd = temp.fd;
        l.m_lockFile = lockFile;
        return Outcome::Taken;
    }
    ::close(temp.fd);
    if (e == EEXIST) {
        return Outcome::Again;
    }
    if (e == ENAMETOOLONG) {
        // The drawing's own locks alone guard it.
        return Outcome::Taken;
    }
    if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != EMLINK) {
        problem = lockFile + ": cannot create the lock file (" + std::strerror(e) + ")";
        return Outcome::Failed;
    }
    // A file system without hard links: created and then written, as other
    // programs do; a reader gives an empty lock file time to get its entry.
    const int fd =
        ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            return Outcome::Again;
        }
        problem = lockFile + ": cannot create the lock file (" + Strerror() + ")";
        return Outcome::Failed;
    }
    // Others hold its flock only for a moment, to look at it.
    if (::flock(fd, LOCK_EX) != 0 || !SameFile(fd, lockFile)) {
        ::close(fd);
        return Outcome::Again;
    }
    if (::pwrite(fd, own.data(), own.size(), 0) != static_cast<ssize_t>(own.size())) {
        problem = lockFile + ": cannot write the lock file (" + Strerror() + ")";
        ::unlink(lockFile.c_str());
        ::close(fd);
        return Outcome::Failed;
    }
    l.m_lockFd = fd;
    l.m_lockFile = lockFile;
    return Outcome::Taken;
}

DrawingLock::Outcome DrawingLock::LockDrawingFile(const std::string& path, DrawingLock& l) {
    // Read-write when we may, so that the record lock can be a write lock.
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    if (fd < 0) {
        // A drawing that does not exist yet, or that this user may not read,
        // has no file to lock.
        return Outcome::Taken;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || RecordLockedByOther(fd)) {
        ::close(fd);
        return Outcome::Held;
    }
    if (!SameFile(fd, path)) {
        ::close(fd);
        return Outcome::Again;
    }
    bool set = SetRecordLock(fd, writable ? F_WRLCK : F_RDLCK);
    if (!set && writable && (errno == EAGAIN || errno == EACCES)) {
        // Another's read lock (a reader's): a read lock of ours still keeps
        // writers out.
        set = SetRecordLock(fd, F_RDLCK);
    }
    if (!set && (errno == EAGAIN || errno == EACCES)) {
        ::close(fd);
        return Outcome::Held;
    }
    // A file system without record locks leaves the flock alone to mark it.
    l.m_drawingFd = fd;
    return Outcome::Taken;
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
        Outcome outcome = ExamineLockFile(lockFile, holder, problem);
        if (outcome == Outcome::Taken) {
            outcome = CreateLockFile(lockFile, program, *l, problem);
        }
        if (outcome == Outcome::Taken) {
            outcome = LockDrawingFile(path, *l);
            if (outcome == Outcome::Held) {
                holder = LockHolder{};
            }
        }
        if (outcome == Outcome::Again) {
            continue;
        }
        if (outcome == Outcome::Taken) {
            lock = std::move(l);
        }
        return outcome;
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
            case Outcome::Again:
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
        const bool beingWritten = text.empty() && BeingWritten(fd);
        ::close(fd);
        std::optional<LockHolder> entry = ParseEntry(text);
        if (live || beingWritten || (!text.empty() && (!entry || !IsStaleOwn(*entry)))) {
            LockHolder h = entry.value_or(LockHolder{});
            h.lockFile = lockFile;
            return h;
        }
    }
    const int dfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (dfd >= 0) {
        const bool live = (::flock(dfd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
                          RecordLockedByOther(dfd);
        ::close(dfd);
        if (live) {
            return LockHolder{};
        }
    }
    return std::nullopt;
}

bool DrawingLock::RemoveStale(const std::string& named) {
    const std::string lockFile = LockFilePath(SaveTargetOf(named));
    // The entries of lock files that were never linked (their writer died).
    RemoveLeftoverTemps(lockFile);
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
