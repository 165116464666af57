// What a save keeps of the drawing it replaces, what it refuses, the lock
// that guards a drawing while it is written, and the temporary files of
// saves that died.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

#include "HostTestSupport.h"
#include "base/RuntimeError.h"
#include "host/core/Drawing.h"
#include "host/core/DrawingLock.h"
#include "host/core/HostApplication.h"
#include "host/core/TempFile.h"

using namespace hosttest;
using host::DrawingLock;

namespace {

constexpr const char* kDrawing = "pyvsdx__test1.vsdx";

std::string HostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Changes a value the drawing keeps, so that a save rewrites a part.
void ChangeSomething(host::Drawing& d, const std::string& text) {
    host::ShapeNode* shape = d.Pages().front()->AllShapes().front();
    d.BeginStep("Change");
    d.SetFormula(*shape, "PinX", text);
    d.EndStep(true);
}

std::string PinX(const std::string& path) {
    auto d = host::Drawing::Open(path);
    return d->Pages().front()->AllShapes().front()->Formula("PinX");
}

std::vector<std::string> FolderEntries(const QTemporaryDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString())) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Xattr(const std::string& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none: ") + std::strerror(errno) + ">" : std::string(value, n);
}

// An access control list as the kernel stores it: owner rw, user 1234 r,
// group r, mask r, others nothing.
std::string SampleAcl() {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    std::string blob(4, '\0');
    blob[0] = 2;  // version
    for (const Entry& e : entries) {
        blob.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return blob;
}

}  // namespace

TEST(LockFile, EntriesReadAsTheyAreWritten) {
    struct Case {
        std::string text;
        bool valid;
        std::string fullName, login, host, since, program;
    };
    const std::vector<Case> cases = {
        {"Jane Doe,jdoe,box,18.12.2024 13:56,file:///home/jdoe/.config/x;", true, "Jane Doe",
         "jdoe", "box", "18.12.2024 13:56", "file:///home/jdoe/.config/x"},
        {",jdoe,box,01.02.2025 03:04,;", true, "", "jdoe", "box", "01.02.2025 03:04", ""},
        {"Doe\\, Jane\\;\\\\,jdoe,box,t,p;trailing", true, "Doe, Jane;\\", "jdoe", "box", "t", "p"},
        {"Jane,jdoe,box,t,p", false, "", "", "", "", ""},
        {"Jane,jdoe,box;t,p;", false, "", "", "", "", ""},
        {"Jane\\x,jdoe,box,t,p;", false, "", "", "", "", ""},
        {"", false, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const auto h = DrawingLock::ParseEntry(c.text);
        ASSERT_EQ(h.has_value(), c.valid) << c.text;
        if (h) {
            EXPECT_EQ(h->fullName, c.fullName);
            EXPECT_EQ(h->login, c.login);
            EXPECT_EQ(h->host, c.host);
            EXPECT_EQ(h->since, c.since);
            EXPECT_EQ(h->program, c.program);
        }
    }
    const auto own = DrawingLock::ParseEntry(DrawingLock::OwnEntry("test"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->host, HostName());
    EXPECT_EQ(own->program, "jotlet:test:" + std::to_string(::getpid()));
    EXPECT_EQ(own->since.size(), std::string("18.12.2024 13:56").size());
    EXPECT_EQ(DrawingLock::LockFilePath("/a/b/x.vsdx"), "/a/b/.~lock.x.vsdx#");
}

// While one holder has the lock, nobody else gets it and the holder is named;
// letting go removes the lock file and frees the drawing.
TEST(Lock, HeldUntilReleasedAndNamesItsHolder) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string lockFile = DrawingLock::LockFilePath(path);
    {
        auto lock = DrawingLock::Acquire(path, std::chrono::milliseconds(0), "test");
        ASSERT_TRUE(lock);
        const auto written = DrawingLock::ParseEntry(Slurp(lockFile));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->host, HostName());

        std::optional<host::LockHolder> holder;
        EXPECT_FALSE(DrawingLock::TryAcquire(path, "other", &holder));
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->login, written->login);
        EXPECT_EQ(holder->lockFile, lockFile);
        EXPECT_TRUE(DrawingLock::HeldBy(path));

        const auto start = std::chrono::steady_clock::now();
        try {
            DrawingLock::Acquire(path, std::chrono::milliseconds(150), "other");
            ADD_FAILURE() << "a held lock was taken";
        } catch (const base::RuntimeError& e) {
            EXPECT_NE(e.Description().find("locked by " + holder->Describe()), std::string::npos)
                << e.Description();
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile));
    EXPECT_FALSE(DrawingLock::HeldBy(path));
    EXPECT_TRUE(DrawingLock::TryAcquire(path, "test"));
}

// Which lock files stand without a live flock: another program's, and ours
// from another host, do; ours from this host, whose writer died, does not; an
// empty one does while its writer may still be writing it.
TEST(Lock, LockFilesWithoutALiveHolder) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string lockFile = DrawingLock::LockFilePath(path);
    struct Case {
        std::string entry;
        bool honoured;
        bool removedAtSave;  // ours, left by a program that died
        bool aged = false;   // written a minute ago
    };
    const std::vector<Case> cases = {
        {"Jane Doe,jdoe," + HostName() + ",18.12.2024 13:56,file:///home/jdoe/.config/x;", true,
         false},
        {",jdoe,elsewhere,18.12.2024 13:56,jotlet:jotlet:12;", true, false},
        {",jdoe," + HostName() + ",18.12.2024 13:56,jotlet:jotlet-host:12;", false, true},
        {"not an entry", true, false},
        {"", true, false},
        {"", false, false, true},
    };
    for (const Case& c : cases) {
        Spit(lockFile, c.entry);
        auto d = host::Drawing::Open(path);
        EXPECT_TRUE(std::filesystem::exists(lockFile)) << "an open leaves " << c.entry;
        d->Save(path);
        EXPECT_EQ(std::filesystem::exists(lockFile), !c.removedAtSave) << c.entry;
        Spit(lockFile, c.entry);
        if (c.aged) {
            const timespec times[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, lockFile.c_str(), times, 0), 0);
        }
        EXPECT_EQ(DrawingLock::HeldBy(path).has_value(), c.honoured) << c.entry;
        auto lock = DrawingLock::TryAcquire(path, "test");
        EXPECT_EQ(lock == nullptr, c.honoured) << c.entry;
        if (lock) {
            EXPECT_EQ(DrawingLock::ParseEntry(Slurp(lockFile))->program,
                      "jotlet:test:" + std::to_string(::getpid()));
        } else {
            EXPECT_EQ(Slurp(lockFile), c.entry) << "another's lock file is left as it is";
        }
    }
}

// A tool that flocks the drawing itself holds it off too.
TEST(Lock, AnFlockOnTheDrawingHoldsItOff) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::optional<host::LockHolder> holder;
    EXPECT_FALSE(DrawingLock::TryAcquire(path, "test", &holder));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->Describe(), "another program");
    EXPECT_FALSE(std::filesystem::exists(DrawingLock::LockFilePath(path)));
    ::close(fd);
    EXPECT_TRUE(DrawingLock::TryAcquire(path, "test"));
}

// Writers racing for the lock: whoever loses reads the winner's name, never
// an empty lock file, and no reader ever finds the lock file empty.
TEST(Lock, ALoserAlwaysReadsTheHoldersName) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string lockFile = DrawingLock::LockFilePath(path);
    std::atomic<int> nameless{0};
    std::atomic<int> emptyReads{0};
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const int fd = ::open(lockFile.c_str(), O_RDONLY);
            if (fd >= 0) {
                char c = 0;
                emptyReads += ::read(fd, &c, 1) == 0;
                ::close(fd);
            }
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                std::optional<host::LockHolder> holder;
                auto lock = DrawingLock::TryAcquire(path, "racer", &holder);
                taken += lock != nullptr;
                nameless += !lock && (!holder || holder->login.empty());
            }
        });
    }
    for (std::thread& t : writers) {
        t.join();
    }
    done = true;
    reader.join();
    EXPECT_GT(taken.load(), 0);
    EXPECT_EQ(nameless.load(), 0);
    EXPECT_EQ(emptyReads.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

namespace {

// A child process that holds a write record lock on `path`, as another office
// program does on a drawing it edits, until the object goes.
class RecordLockingChild {
  public:
    explicit RecordLockingChild(const std::string& path) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(m_release), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_release[1]);
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(m_release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_release[0]);
        char ok = 0;
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        ::close(ready[0]);
    }
    ~RecordLockingChild() {
        ::close(m_release[1]);
        ::waitpid(m_pid, nullptr, 0);
    }

  private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
};

// What a child process's record lock test says of `path`: 1 when it sees a
// lock, 0 when it sees none (and could take one), -1 when it could not tell.
int ChildSeesRecordLock(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_GETLK, &fl) != 0) {
            ::_exit(2);
        }
        struct flock take {};
        take.l_type = F_WRLCK;
        take.l_whence = SEEK_SET;
        const bool taken = ::fcntl(fd, F_SETLK, &take) == 0;
        ::_exit(fl.l_type != F_UNLCK && !taken ? 1 : fl.l_type == F_UNLCK && taken ? 0 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    return code == 2 ? -1 : code;
}

}  // namespace

// Another program's write record lock on the drawing holds it off: the lock
// is not taken, no lock file is left, and `jotlet set` names the holder and
// leaves the drawing as it was.
TEST(Lock, AnotherProgramsRecordLockHoldsItOff) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string before = Slurp(path);
    {
        RecordLockingChild child(path);
        std::optional<host::LockHolder> holder;
        EXPECT_FALSE(DrawingLock::TryAcquire(path, "test", &holder));
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->Describe(), "another program");
        EXPECT_TRUE(DrawingLock::HeldBy(path));
        EXPECT_FALSE(std::filesystem::exists(DrawingLock::LockFilePath(path)));

        const std::string cmd = "'" + std::string(JOTLET_BUILD_DIR) + "/bin/jotlet' set '" + path +
                                "' 1 1 --page 1 --text x --wait 0 2>&1 </dev/null";
        FILE* out = ::popen(cmd.c_str(), "r");
        ASSERT_TRUE(out);
        std::string said;
        char buf[512];
        while (std::fgets(buf, sizeof buf, out)) {
            said += buf;
        }
        const int status = ::pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
        EXPECT_NE(said.find("locked by another program"), std::string::npos) << said;
        EXPECT_EQ(Slurp(path), before);
    }
    EXPECT_FALSE(DrawingLock::HeldBy(path));
    EXPECT_TRUE(DrawingLock::TryAcquire(path, "test"));
}

// While we hold the lock another process's record lock test sees it, even
// after this process opened and closed the drawing once more; once we let go
// it sees none.
TEST(Lock, OurHoldIsSeenByRecordLocks) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    {
        auto lock = DrawingLock::Acquire(path, std::chrono::milliseconds(0), "test");
        ASSERT_TRUE(lock);
        EXPECT_EQ(ChildSeesRecordLock(path), 1);
        ::close(::open(path.c_str(), O_RDONLY));
        EXPECT_EQ(ChildSeesRecordLock(path), 1);
    }
    EXPECT_EQ(ChildSeesRecordLock(path), 0);
}

// A save that writes the drawing in place (it has a second name) opens and
// closes the drawing once more: our hold on it stays, as other programs'
// record locks see it.
TEST(Lock, AnInPlaceSaveKeepsOurHold) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string other = dir.path().toStdString() + "/other name.vsdx";
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0) << std::strerror(errno);
    auto lock = DrawingLock::Acquire(path, std::chrono::milliseconds(0), "test");
    ASSERT_TRUE(lock);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    auto d = host::Drawing::Open(path);
    ChangeSomething(*d, "0.5");
    d->Save(path);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(ChildSeesRecordLock(path), 1);
    EXPECT_FALSE(DrawingLock::TryAcquire(other, "other"));
    EXPECT_EQ(PinX(other), "0.5");
}

// Owner, group, mode, extended attributes and the access control list of the
// replaced file are the saved file's; the temporary file is gone.
TEST(Save, KeepsOwnerModeAclAndExtendedAttributes) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "scanner", 7, 0), 0) << std::strerror(errno);
    const std::string acl = SampleAcl();
    const bool haveAcl =
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 2345), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    auto d = host::Drawing::Open(path);
    ChangeSomething(*d, "1.25");
    d->Save(path);

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "saved by rename";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (root) {
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 2345u);
    }
    EXPECT_EQ(Xattr(path, "user.origin"), "scanner");
    if (haveAcl) {
        EXPECT_EQ(Xattr(path, "system.posix_acl_access"), acl);
    }
    EXPECT_EQ(PinX(path), "1.25");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{kDrawing});
}

// A drawing saved for the first time gets 0666 less the umask, as a file any
// other program makes; one saved over gets the old file's mode.
TEST(Save, NewFilesFollowTheUmask) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    auto d = host::Drawing::Open(path);
    const mode_t old = ::umask(027);
    const std::string copy = dir.path().toStdString() + "/copy.vsdx";
    d->Save(copy);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Files this user may not replace are refused with a clear message and stay
// as they were; the folder gains nothing.
TEST(Save, RefusesWhatMayNotBeWritten) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    auto d = host::Drawing::Open(path);
    ChangeSomething(*d, "2.5");
    const std::string before = Slurp(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    try {
        d->Save(path);
        ADD_FAILURE() << "a read-only drawing was replaced";
    } catch (const base::RuntimeError& e) {
        EXPECT_NE(e.Description().find("read-only"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{kDrawing});
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    d->Save(path);
    EXPECT_EQ(PinX(path), "2.5");
}

// A name as long as the file system allows opens and saves; the temporary
// name does not grow with it.
TEST(Save, LongestNameSaves) {
    QTemporaryDir dir;
    const std::string name = std::string(250, 'n') + ".vsdx";
    const std::string path = dir.path().toStdString() + "/" + name;
    std::filesystem::copy_file(DataDir() + "/" + kDrawing, path);
    ::chmod(path.c_str(), 0644);
    auto d = host::Drawing::Open(path);
    ChangeSomething(*d, "3.75");
    d->Save(path);
    EXPECT_EQ(PinX(path), "3.75");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{name});
    // Its lock file's name would be too long: the flock on the drawing guards it.
    auto lock = DrawingLock::Acquire(path, std::chrono::milliseconds(0), "test");
    EXPECT_FALSE(DrawingLock::TryAcquire(path, "other"));
}

// Saving through a symbolic link writes the file it names and keeps the link.
TEST(Save, ThroughASymbolicLinkKeepsTheLink) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string link = dir.path().toStdString() + "/link.vsdx";
    std::filesystem::create_symlink(path, link);
    auto d = host::Drawing::Open(link);
    ChangeSomething(*d, "4.5");
    d->Save(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(PinX(path), "4.5");
}

// A save that died left its temporary file: an open leaves it, the next
// save removes it, but not the file of a save still being written, nor
// other drawings' files.
TEST(Save, LeftoverTemporaryFilesAreRemoved) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string other = dir.path().toStdString() + "/other.vsdx";
    host::TempFile dead = host::CreateTempBeside(path, true);
    ::close(dead.fd);
    const std::string oldForm = dir.path().toStdString() + "/." + kDrawing + ".saving-Ab12Cd";
    Spit(oldForm, "half a drawing");
    host::TempFile live = host::CreateTempBeside(path, true);
    host::TempFile othersDead = host::CreateTempBeside(other, true);
    ::close(othersDead.fd);

    auto d = host::Drawing::Open(path);
    EXPECT_TRUE(std::filesystem::exists(dead.path));
    EXPECT_TRUE(std::filesystem::exists(oldForm));
    d->Save(path);
    EXPECT_FALSE(std::filesystem::exists(dead.path));
    EXPECT_FALSE(std::filesystem::exists(oldForm));
    EXPECT_TRUE(std::filesystem::exists(live.path));
    EXPECT_TRUE(std::filesystem::exists(othersDead.path));
    ::close(live.fd);
    d->Save(path);
    EXPECT_FALSE(std::filesystem::exists(live.path));
}

// What dead writers left beside a drawing (a temporary file, a lock file of
// ours that nobody holds) stays while programs only read the drawing, and
// goes when one saves it.
TEST(Save, ReadersLeaveTheFolderAsItWasAndASaveTidiesIt) {
    const auto jotlet = [](const std::vector<std::string>& args) {
        std::string cmd = "'" + std::string(JOTLET_BUILD_DIR) + "/bin/jotlet'";
        for (const std::string& a : args) {
            cmd += " '" + a + "'";
        }
        cmd += " >/dev/null 2>&1 </dev/null";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> run;
        bool writes;
    };
    const std::vector<Case> cases = {
        {"open", [](const std::string& path) { host::Drawing::Open(path); }, false},
        {"open in the host",
         [](const std::string& path) {
             auto app = host::HostApplication::Create();
             ASSERT_TRUE(app->Open(path));
         },
         false},
        {"jotlet list",
         [&](const std::string& path) {
             EXPECT_EQ(jotlet({"list", path}), 0);
         },
         false},
        {"jotlet export",
         [&](const std::string& path) {
             EXPECT_EQ(jotlet({"export", path}), 0);
         },
         false},
        {"save", [](const std::string& path) { host::Drawing::Open(path)->Save(path); }, true},
        {"jotlet set",
         [&](const std::string& path) {
             EXPECT_EQ(jotlet({"set", path, "1", "1", "--page", "1", "--text", "x"}), 0);
         },
         true},
    };
    const std::string stale = ",jdoe," + HostName() + ",18.12.2024 13:56,jotlet:jotlet:12;";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string path = CopyTestDrawing(dir, kDrawing);
        host::TempFile dead = host::CreateTempBeside(path, true);
        ::close(dead.fd);
        const std::string lockFile = DrawingLock::LockFilePath(path);
        Spit(lockFile, stale);
        const std::vector<std::string> before = FolderEntries(dir);
        ASSERT_EQ(before.size(), 3u);
        c.run(path);
        if (c.writes) {
            EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{kDrawing});
        } else {
            EXPECT_EQ(FolderEntries(dir), before);
            EXPECT_EQ(Slurp(lockFile), stale);
        }
    }
}

// Another program rewrites the open drawing in place: the package still has
// the bytes it read, so a save writes the drawing it opened, with the change.
TEST(Save, SurvivesTheFileBeingRewrittenInPlace) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    auto d = host::Drawing::Open(path);
    const std::string original = Slurp(path);
    {
        std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(0);
        out << std::string(original.size() / 2, 'x');
    }
    const auto identity = d->Parts().Identity();
    EXPECT_NE(host::FileIdentity::Of(path), identity);
    ChangeSomething(*d, "5.5");
    d->Save(path);
    EXPECT_EQ(PinX(path), "5.5");
    EXPECT_EQ(host::FileIdentity::Of(path), d->Parts().Identity());
    for (const auto& [name, bytes] : Entries(path)) {
        EXPECT_FALSE(bytes.empty() && name.find(".xml") != std::string::npos) << name;
    }
}
