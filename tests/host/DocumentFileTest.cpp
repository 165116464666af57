// The file keeping of one document on its own: the lock following the
// document's changes, and a Save As moving the document and its lock.

#include <gtest/gtest.h>

#include <chrono>

#include "HostTestSupport.h"
#include "base/RuntimeError.h"
#include "host/core/DocumentFile.h"
#include "host/core/DrawingLock.h"

using namespace hosttest;
using host::DocumentFile;
using host::DrawingLock;

namespace {

constexpr const char* kDrawing = "pyvsdx__test1.vsdx";
constexpr std::chrono::milliseconds kNoWait{0};

bool Names(const std::optional<host::LockHolder>& holder, const std::string& program) {
    return holder && holder->program.find(program) != std::string::npos;
}

}  // namespace

// A change while another holds the drawing goes on without the lock and
// names the holder; once it is free the next change takes it, as the program
// the settings name by then; back at the file's state, or read-only, nothing
// is held.
TEST(DocumentFile, LockFollowsTheChanges) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, kDrawing);
    host::LockSettings settings{kNoWait, "first"};
    DocumentFile file(DocumentFile::PathOf(path), {}, settings);
    {
        auto other = DrawingLock::Acquire(path, kNoWait, "other");
        file.FollowChanges(false);
        EXPECT_FALSE(file.HoldsLock());
        EXPECT_TRUE(Names(file.LockedBy(), "other"));
    }
    settings.program = "second";
    file.FollowChanges(false);
    EXPECT_TRUE(file.HoldsLock());
    EXPECT_FALSE(file.LockedBy());
    EXPECT_TRUE(Names(DrawingLock::HeldBy(path), "second"));

    file.FollowChanges(true);
    EXPECT_FALSE(file.HoldsLock());
    EXPECT_FALSE(DrawingLock::HeldBy(path));

    file.SetReadOnly("");
    EXPECT_EQ(file.ReadOnlyReason(), "read-only");
    file.FollowChanges(false);
    EXPECT_FALSE(file.HoldsLock());
    EXPECT_FALSE(DrawingLock::HeldBy(path));
}

// Save As to a drawing another holds writes nothing and leaves the document
// where it was, still holding its own file. Once the target is free the
// document moves there with its lock and lets go of the old file; the file
// it now compares against is the one it wrote.
TEST(DocumentFile, WriteAsMovesTheDocumentAndItsLock) {
    QTemporaryDir dir;
    const std::string path = DocumentFile::PathOf(CopyTestDrawing(dir, kDrawing));
    const std::string target = DocumentFile::PathOf(
        CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx", "target.vsdx"));
    const std::string targetBytes = Slurp(target);
    host::LockSettings settings{kNoWait, "test"};
    DocumentFile file(path, {}, settings);
    auto drawing = file.Read({});
    file.FollowChanges(false);
    ASSERT_TRUE(file.HoldsLock());
    {
        auto other = DrawingLock::Acquire(target, kNoWait, "other");
        EXPECT_THROW(file.WriteAs(*drawing, target, {}), base::RuntimeError);
        EXPECT_EQ(file.Path(), path);
        EXPECT_TRUE(file.HoldsLock());
        EXPECT_TRUE(Names(DrawingLock::HeldBy(path), "test"));
        EXPECT_EQ(Slurp(target), targetBytes);
    }
    EXPECT_TRUE(file.WriteAs(*drawing, target, {}));
    EXPECT_EQ(file.Path(), target);
    EXPECT_NE(Slurp(target), targetBytes);
    EXPECT_TRUE(file.HoldsLock());
    EXPECT_TRUE(Names(DrawingLock::HeldBy(target), "test"));
    EXPECT_FALSE(DrawingLock::HeldBy(path));
    EXPECT_FALSE(file.ChangedOnDisk(*drawing));

    // The own file again: written in place, under the lock it holds.
    EXPECT_FALSE(file.WriteAs(*drawing, target, {}));
    EXPECT_EQ(file.Path(), target);
    EXPECT_FALSE(file.ChangedOnDisk(*drawing));
}
