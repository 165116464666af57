#pragma once

// A child process that holds a lock on a file for as long as the holder
// lives: another program working on the file, as the file helpers see it.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filestest {

class LockHolder {
  public:
    enum class Kind { ExclusiveFlock, SharedFlock, FcntlWrite, FcntlRead };

    LockHolder(const QString& path, Kind kind) {
        const QByteArray native = QFile::encodeName(path);
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls from here on.
            ::close(ready[0]);
            ::close(release[1]);
            const bool write = kind == Kind::FcntlWrite;
            const int fd = ::open(native.constData(), write ? O_RDWR : O_RDONLY);
            bool ok = fd >= 0;
            if (ok && (kind == Kind::ExclusiveFlock || kind == Kind::SharedFlock)) {
                ok = ::flock(fd, kind == Kind::ExclusiveFlock ? LOCK_EX : LOCK_SH) == 0;
            } else if (ok) {
                struct flock lock {};
                lock.l_type = write ? F_WRLCK : F_RDLCK;
                lock.l_whence = SEEK_SET;
                ok = ::fcntl(fd, F_SETLK, &lock) == 0;
            }
            char answer = ok ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            (void)!::read(release[0], &answer, 1);  // returns when the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 'n';
        m_locked = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (m_release >= 0) {
            ::close(m_release);
        }
        if (m_pid > 0) {
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Locked() const { return m_locked; }

  private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

}  // namespace filestest
