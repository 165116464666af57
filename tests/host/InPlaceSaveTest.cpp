// Saves that write the drawing in place: a drawing with more than one name,
// or one whose owner or group the saving user may not give a new file, keeps
// its inode (so its owner, group, mode and every name), and a failed or
// interrupted write leaves the old drawing readable.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "HostTestSupport.h"
#include "base/RuntimeError.h"
#include "host/core/Drawing.h"
#include "host/core/FileIdentity.h"
#include "host/core/TempFile.h"

using namespace hosttest;

namespace {

constexpr const char* kDrawing = "pyvsdx__test1.vsdx";
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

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

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

// What a child process said and how it ended.
struct ChildResult {
    int code = -1;  // its exit code; -1 when a signal ended it
    std::string said;
};

// Runs `work` in a child process (after `prepare`, when given), which writes
// what it has to say to the descriptor it is given and exits with what
// `work` returns.
ChildResult InChild(const std::function<int(int out)>& work,
                    const std::function<bool()>& prepare = {}) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int code = 99;
        if (!prepare || prepare()) {
            code = work(fds[1]);
        } else {
            const std::string why = std::string("cannot prepare: ") + std::strerror(errno);
            (void)!::write(fds[1], why.data(), why.size());
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildResult r;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        r.said.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Opens the drawing, changes it and saves it; 0 when the save succeeded, 1
// (the error written to `out`) when it failed.
int SaveChanged(const std::string& path, const std::string& text, int out) {
    try {
        auto d = host::Drawing::Open(path);
        ChangeSomething(*d, text);
        d->Save(path);
        // What the document remembers is what is on disk now.
        if (host::FileIdentity::Of(path) != d->Parts().Identity()) {
            const std::string why = "the saved identity is not the file's";
            (void)!::write(out, why.data(), why.size());
            return 2;
        }
        return 0;
    } catch (const std::exception& e) {
        (void)!::write(out, e.what(), std::strlen(e.what()));
        return 1;
    }
}

bool BecomeUser(uid_t uid, gid_t gid) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// A drawing saved through one name, by its owner or by another user who may
// write it but could not give a new file its owner or group.
struct KeepCase {
    const char* name;
    bool hardLink;   // a second name for the drawing in its folder
    bool otherUser;  // saved by uid 65534 (root sets it up)
    uid_t owner;     // the drawing's owner and group, when root sets them
    gid_t group;
    mode_t mode;
    gid_t saverGroup;  // the other user's group
};

const KeepCase kKeepCases[] = {
    {"a hard-linked drawing saved by its owner", true, false, 0, 0, 0640, 0},
    {"another's drawing that anyone may write", false, true, 0, 0, 0666, kNogroup},
    {"another's drawing its group may write", false, true, 1234, 2345, 0664, 2345},
    {"the saver's own drawing in a group not the saver's", false, true, kNobody, 2345, 0644,
     kNogroup},
    {"a hard-linked drawing of another", true, true, 1234, 2345, 0666, kNogroup},
};

// The file keeps its inode, owner, group, mode and other names, holds the
// change through all of them, and nothing is left beside it.
void SaveAndCheck(const KeepCase& c) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string other = folder + "/other name.vsdx";
    if (c.hardLink) {
        ASSERT_EQ(::link(path.c_str(), other.c_str()), 0) << std::strerror(errno);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    }
    const struct stat before = StatOf(path);

    const ChildResult r =
        InChild([&](int out) { return SaveChanged(path, "1.75", out); },
                [&] { return !c.otherUser || BecomeUser(kNobody, c.saverGroup); });
    ASSERT_EQ(r.code, 0) << r.said;

    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(PinX(path), "1.75");
    std::vector<std::string> expected = {kDrawing};
    if (c.hardLink) {
        EXPECT_EQ(PinX(other), "1.75");
        expected.insert(expected.begin(), "other name.vsdx");
    }
    EXPECT_EQ(FolderEntries(folder), expected) << "the safe copy is gone";
}

}  // namespace

TEST(InPlaceSave, AHardLinkedDrawingKeepsItsNames) {
    for (const KeepCase& c : kKeepCases) {
        if (!c.otherUser) {
            SaveAndCheck(c);
        }
    }
}

TEST(InPlaceSave, AnotherUsersSaveKeepsOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can set up a drawing of one user and save it as another";
    }
    for (const KeepCase& c : kKeepCases) {
        if (c.otherUser) {
            SaveAndCheck(c);
        }
    }
}

// A write in place that fails halfway (the file may not grow past its old
// size) reports the failure and leaves the old drawing, through both names.
TEST(InPlaceSave, AFailedWriteRestoresTheOldDrawing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a file size limit would also cut the sanitizer's own files";
#else
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = CopyTestDrawing(dir, kDrawing);
    const std::string other = folder + "/other name.vsdx";
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0) << std::strerror(errno);
    const std::string old = Slurp(path);
    const struct stat before = StatOf(path);

    // A value that does not compress, so that the new drawing is larger.
    std::mt19937 random(7);
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += static_cast<char>('a' + random() % 26);
    }
    const ChildResult r = InChild([&](int out) { return SaveChanged(path, text, out); },
                                  [&] {
                                      ::signal(SIGXFSZ, SIG_IGN);
                                      const auto limit = static_cast<rlim_t>(old.size() + 8192);
                                      const struct rlimit rl = {limit, limit};
                                      return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
                                  });
    EXPECT_EQ(r.code, 1) << r.said;
    EXPECT_NE(r.said.find("cannot write the file"), std::string::npos) << r.said;
    EXPECT_NE(r.said.find("the drawing is as it was"), std::string::npos) << r.said;
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"other name.vsdx", kDrawing}));
    EXPECT_EQ(PinX(other), PinX(path));
#endif
}

// A save writing the drawing in place through one of its names has it half
// written and its safe copy beside it; then it dies. Opens through either
// name read the drawing as the copy holds it and leave the folder as it was;
// the next save through either name writes over the drawing, in place still,
// and the copy goes.
TEST(InPlaceSave, ADeadSavesSafeCopyIsReadUntilASaveFinishes) {
    for (const bool throughTheOtherName : {false, true}) {
        SCOPED_TRACE(throughTheOtherName ? "opened through the other name"
                                         : "through the same name");
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string path = CopyTestDrawing(dir, kDrawing);
        const std::string other = folder + "/other name.vsdx";
        ASSERT_EQ(::link(path.c_str(), other.c_str()), 0) << std::strerror(errno);
        const std::string opened = throughTheOtherName ? other : path;
        const std::string old = Slurp(path);
        const std::string oldPinX = PinX(path);
        const struct stat before = StatOf(path);

        host::TempFile safe = host::CreateTempBeside(path, true);
        ASSERT_EQ(::write(safe.fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
        host::MarkSafeCopy(safe, path, before.st_ino);
        {
            std::fstream half(path, std::ios::binary | std::ios::in | std::ios::out);
            half.seekp(0);
            half << std::string(old.size() / 2, 'x');
        }
        const std::vector<std::string> left = FolderEntries(folder);
        ASSERT_EQ(left.size(), 3u);

        // While the save lives, an open reads the copy and the drawing shows
        // as changed on disk, however the write ends.
        {
            auto reader = host::Drawing::Open(opened);
            EXPECT_EQ(reader->Pages().front()->AllShapes().front()->Formula("PinX"), oldPinX);
            EXPECT_NE(host::FileIdentity::Of(opened), reader->Parts().Identity());
            EXPECT_EQ(host::RemoveLeftoverTemps(opened), 0);
        }
        ::close(safe.fd);

        EXPECT_NO_THROW(host::Package::CheckFile(opened));
        EXPECT_EQ(PinX(opened), oldPinX);
        EXPECT_EQ(FolderEntries(folder), left) << "an open leaves the safe copy";
        EXPECT_EQ(host::RemoveLeftoverTemps(folder + "/another.vsdx"), 0);
        EXPECT_TRUE(std::filesystem::exists(safe.path));

        auto d = host::Drawing::Open(opened);
        ChangeSomething(*d, "2.25");
        d->Save(opened);
        EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
        EXPECT_EQ(host::FileIdentity::Of(opened), d->Parts().Identity());
        EXPECT_EQ(PinX(path), "2.25");
        EXPECT_EQ(PinX(other), "2.25");
        EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"other name.vsdx", kDrawing}));
    }
}
