// What the commands take as their input: only a regular file as a drawing,
// and "--" ending the options of every command.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunJotlet.h"
#include "TestDrawing.h"

using clitest::Jotlet;
using clitest::Result;
using clitest::RunWith;

namespace {

// Each run is bounded in time, and in memory where the build allows: a
// sanitizer's runtime reserves terabytes of address space at start, which
// an address-space limit refuses.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kBounded = "exec timeout 20 ";
#else
constexpr const char* kBounded = "ulimit -v 1048576; exec timeout 20 ";
#endif

// The names in `dir` that a lock of a drawing there leaves.
std::vector<std::string> LockFiles(const QTemporaryDir& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".~lock.", 0) == 0) {
            out.push_back(name);
        }
    }
    return out;
}

}  // namespace

// A pipe, a device and a folder are refused at once, naming what they are,
// and so is a large file that is not a package, by its first or last bytes;
// set takes no lock for any of them. The commands run under a time limit, so
// that one that waits for a pipe's writer fails instead of hanging, and a
// memory limit below the large files' size, so that one that reads them
// whole fails too.
TEST(CliInput, WhatIsNoRegularDrawingFileIsRefusedAtOnce) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string fifo = folder + "/pipe.vsdx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sub = folder + "/folder.vsdx";
    std::filesystem::create_directory(sub);
    // Sparse files of 1.5 GB (no disk taken): one that does not start as a
    // package does, and one that does but has no directory at its end.
    const std::string large = folder + "/large.vsdx";
    const std::string largeZip = folder + "/large-zip.vsdx";
    for (const std::string& path : {large, largeZip}) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        if (path == largeZip) {
            ASSERT_EQ(::write(fd, "PK\x03\x04", 4), 4);
        }
        ASSERT_EQ(::ftruncate(fd, 1536ll << 20), 0);
        ::close(fd);
    }
    const std::string link = folder + "/zero.vsdx";
    std::filesystem::create_symlink("/dev/zero", link);

    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"/dev/zero", "is a device"}, {link, "is a device"},
        {fifo, "is a pipe"},          {sub, "is a folder"},
        {large, "not a ZIP package"}, {largeZip, "no central directory"},
    };
    for (const Case& c : cases) {
        const std::vector<std::vector<std::string>> commands = {
            {"list", c.path},
            {"get", c.path, "1", "1"},
            {"set", c.path, "1", "1", "--text", "x", "--wait", "0"},
            {"search", c.path, "x"},
            {"export", c.path, "--format", "md"},
        };
        for (const auto& args : commands) {
            const Result r = RunWith(dir, kBounded, args);
            // search tells a failure (2) from finding nothing (1), as grep does.
            EXPECT_EQ(r.code, args[0] == "search" ? 2 : 1)
                << args[0] << " " << c.path << ": " << r.err;
            EXPECT_NE(r.err.find(c.path + ": "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos)
                << args[0] << " " << c.path << ": " << r.err;
            EXPECT_EQ(LockFiles(dir), std::vector<std::string>()) << args[0] << " " << c.path;
        }
    }
}

// Every command takes "--" as the end of its options, so that a drawing
// whose name starts with "-" can be named; after "--" come the command's
// arguments, taken as they are, and then any options.
TEST(CliInput, DoubleDashEndsTheOptionsOfEveryCommand) {
    QTemporaryDir dir;
    const std::string name = "-name.vsdx";
    testcommon::CopyTestDrawing(dir, "pyvsdx__test1.vsdx", name);
    std::ofstream(dir.path().toStdString() + "/-note.rtf") << "{\\rtf1 plain}";
    const std::string cd = "cd " + clitest::Quote(dir.path().toStdString()) + " && ";
    struct Case {
        std::vector<std::string> args;
        std::string out;  // a part of the output
    };
    const std::vector<Case> cases = {
        {{"set", "--", name, "2", "1", "--text", "dashed", "--page", "1"}, ""},
        {{"set", "--text", "-dashed", "--", name, "2", "2"}, ""},
        {{"get", "--", name, "2", "1", "--page", "1"}, "dashed"},
        {{"get", "--page", "1", "--", name, "2", "2"}, "-dashed"},
        {{"list", "--", name, "--all"}, "\t2\tSheet.2\t1,2\n"},
        {{"search", "--", name, "DASHED", "--ignore-case"}, "dashed"},
        {{"export", "--", name, "--format", "csv"}, "dashed"},
        {{"export", "--format", "md", "--", name}, "dashed"},
        {{"render", "--", name, "--out", "page.svg"}, ""},
        {{"text", "--", "-note.rtf"}, "plain"},
    };
    for (const Case& c : cases) {
        const Result r = RunWith(dir, cd, c.args);
        EXPECT_EQ(r.code, 0) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args[0] << ": " << r.out;
    }
    // What follows the arguments is options again: an unknown one is refused.
    const Result r = RunWith(dir, cd, {"list", "--", name, "--bogus"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("unknown option --bogus"), std::string::npos) << r.err;
}
