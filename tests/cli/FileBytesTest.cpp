// How the command line reads the files it is given: whole, mapped or read,
// and a mapped file that shrinks under the reader stops the command with a
// message instead of a crash.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include "CliCommon.h"

namespace {

std::string Write(const QTemporaryDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(FileBytes, ReadsWholeFilesAndStandardInput) {
    QTemporaryDir dir;
    std::string large(3 * 65536 + 7, 'x');
    for (std::size_t i = 0; i < large.size(); i += 4093)
        large[i] = static_cast<char>(i % 251);  // every byte value kept as it is
    for (const std::string& bytes : {std::string(), std::string("{\\rtf1 a}"), large}) {
        const std::string path = Write(dir, "f.rtf", bytes);
        EXPECT_EQ(cli::FileBytes(path).View(), bytes);
        // Standard input is read, not mapped, in blocks that grow.
        const int saved = ::dup(STDIN_FILENO);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
        const std::string fromStdin(cli::FileBytes("-").View());
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        EXPECT_EQ(fromStdin, bytes);
        EXPECT_EQ(cli::ReadFileText(path), bytes);
    }
}

TEST(FileBytes, AFileThatCannotBeReadIsNamed) {
    QTemporaryDir dir;
    const std::string missing = dir.filePath("missing.rtf").toStdString();
    try {
        cli::FileBytes bytes(missing);
        FAIL() << "read a file that does not exist";
    } catch (const cli::Failure& e) {
        EXPECT_NE(std::string(e.what()).find(missing + ": cannot read the file"), std::string::npos)
            << e.what();
    }
    // A folder opens but cannot be read.
    EXPECT_THROW(cli::FileBytes(dir.path().toStdString()), cli::Failure);
}

TEST(FileBytesDeathTest, AMappedFileThatShrinksStopsTheCommandWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const std::string path = Write(dir, "shrinks.rtf", std::string(1 << 20, 'a'));
    EXPECT_EXIT(
        {
            cli::FileBytes bytes(path);
            ::truncate(path.c_str(), 0);
            volatile char last = bytes.View().back();
            (void)last;
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "shrinks.rtf: the file shrank while it was read");
}

}  // namespace
