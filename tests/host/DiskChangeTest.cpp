// The host and another program writing one drawing: the host holds the
// drawing while it has unsaved changes, notices a change on disk, and asks
// before it saves over it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>

#include "HostTestSupport.h"
#include "base/RuntimeError.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "notes/cells/NoteCells.h"

using namespace hosttest;

namespace {

constexpr const char* kDrawing = "pyvsdx__test1.vsdx";

struct RunResult {
    int code = -1;
    std::string err;
};

// `jotlet set FILE SHAPE 1 --page 1 --text TEXT --wait WAIT`, as another program.
RunResult JotletSet(const QTemporaryDir& dir, const std::string& file, int shape,
                    const std::string& text, const std::string& wait = "5") {
    const std::string err = dir.path().toStdString() + "/jotlet-stderr";
    const std::string cmd = "'" + std::string(JOTLET_BUILD_DIR) + "/bin/jotlet' set '" + file +
                            "' " + std::to_string(shape) + " 1 --page 1 --text '" + text +
                            "' --wait " + wait + " 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(err)};
}

struct ShapeSink : hostapi::ShapeEvents {
    int changes = 0;
    void ShapeChanged(hostapi::IShape&) override { ++changes; }
};

struct DiskChange : ::testing::Test {
    QTemporaryDir dir;
    std::string file;
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> doc;
    std::vector<host::DiskChangeAnswer::Kind> asked;
    host::DiskChangeAnswer answer;

    void SetUp() override {
        file = CopyTestDrawing(dir, kDrawing);
        app->SetLockWait(std::chrono::milliseconds(100));
        app->SetDiskChangeQuestion([this](host::HostDocument&) {
            asked.push_back(answer.kind);
            return answer;
        });
        doc = app->Open(file);
    }
    std::shared_ptr<host::HostShape> Shape(host::HostDocument& d, int id) {
        return d.ShapeObject(*d.Model().Pages().front()->FindShape(id));
    }
    void Write(int id, const std::string& text) { NoteCells::WriteNote(*Shape(*doc, id), 1, text); }
    // The drawing as the test began, opened again (for a table of cases).
    void StartAgain(const std::string& original) {
        if (doc && !doc->IsClosed()) {
            doc->SetSaved(true);
            doc->Close();
        }
        doc.reset();
        app = host::HostApplication::Create();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
        SetUp();
    }
    std::string Shown(int id) {
        return NoteCells::ReadNote(*Shape(*doc, id), 1).value_or("<none>");
    }
    // Note 1 of a shape as the file on disk has it.
    std::string OnDisk(const std::string& path, int id) {
        auto other = host::HostApplication::Create();
        auto d = other->Open(path);
        return NoteCells::ReadNote(*Shape(*d, id), 1).value_or("<none>");
    }
};

}  // namespace

// While the host has unsaved changes it holds the drawing: a command-line
// write waits, then fails naming the host; after the save it goes through.
TEST_F(DiskChange, UnsavedChangesHoldTheDrawing) {
    EXPECT_FALSE(doc->HoldsLock());
    Write(2, "mine");
    EXPECT_TRUE(doc->HoldsLock());
    RunResult r = JotletSet(dir, file, 5, "theirs", "0.2");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("locked by"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("jotlet-host"), std::string::npos) << r.err;
    ASSERT_TRUE(doc->Save());
    EXPECT_FALSE(doc->HoldsLock());
    r = JotletSet(dir, file, 5, "theirs");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(OnDisk(file, 2), "mine");
    EXPECT_EQ(OnDisk(file, 5), "theirs");
    EXPECT_TRUE(asked.empty());
}

// The command line writes while the host has the drawing open; then the host
// changes it and saves: the question is asked, and each answer keeps what it
// says.
TEST_F(DiskChange, SaveAfterAnotherProgramWroteAsks) {
    struct Case {
        host::DiskChangeAnswer::Kind kind;
        bool saved;
        std::string fileShape2, fileShape5;  // note 1 of shapes 2 and 5 in the file
        std::string shownShape2, shownShape5;
    };
    const std::vector<Case> cases = {
        {host::DiskChangeAnswer::Reload, false, "theirs", "", "theirs", ""},
        // Keep Mine keeps the other program's note of the shape left alone here.
        {host::DiskChangeAnswer::KeepMine, true, "theirs", "mine", "theirs", "mine"},
        {host::DiskChangeAnswer::SaveAs, true, "theirs", "", "", "mine"},
        {host::DiskChangeAnswer::Cancel, false, "theirs", "", "", "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        doc->Model();
        Write(2, "");
        Write(5, "");
        ASSERT_TRUE(doc->Save());
        asked.clear();
        ShapeSink sink;
        auto shape2 = Shape(*doc, 2);
        const auto cookie = shape2->Advise(&sink);

        ASSERT_EQ(JotletSet(dir, file, 2, "theirs").code, 0);
        Write(5, "mine");
        const std::string other = dir.path().toStdString() + "/mine.vsdx";
        answer = {c.kind, c.kind == host::DiskChangeAnswer::SaveAs ? other : ""};
        EXPECT_EQ(doc->Save(), c.saved);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(OnDisk(file, 2), c.fileShape2);
        EXPECT_EQ(OnDisk(file, 5), c.fileShape5);
        EXPECT_EQ(Shown(2), c.shownShape2);
        EXPECT_EQ(Shown(5), c.shownShape5);
        if (c.kind == host::DiskChangeAnswer::SaveAs) {
            EXPECT_EQ(doc->Name(), other);
            EXPECT_EQ(OnDisk(other, 5), "mine");
            EXPECT_EQ(doc->DrawingWindow()->Caption(), "mine.vsdx");
        }
        if (c.kind == host::DiskChangeAnswer::Reload) {
            // The shape's object lives on and heard that it changed.
            EXPECT_GE(sink.changes, 1);
            EXPECT_EQ(NoteCells::ReadNote(*shape2, 1), "theirs");
            EXPECT_TRUE(doc->Saved());
        }
        if (c.kind == host::DiskChangeAnswer::Cancel) {
            EXPECT_FALSE(doc->Saved());
            // Asked again at the next save.
            answer.kind = host::DiskChangeAnswer::KeepMine;
            EXPECT_TRUE(doc->Save());
            EXPECT_EQ(asked.size(), 2u);
        }
        shape2->Unadvise(cookie);
        if (c.kind == host::DiskChangeAnswer::SaveAs) {
            doc->RequestClose();
            doc = app->Open(file);
        }
    }
}

// Keep Mine takes the other program's notes shape by shape, only where this
// document changed nothing: a shape changed on both sides keeps this
// version, and so does every shape of a page where shapes were added or
// removed here (their IDs may name other shapes there).
TEST_F(DiskChange, KeepMineTakesTheirNotesOfShapesLeftAloneHere) {
    struct Case {
        const char* what;
        int theirShape;
        bool deleteAShapeHere;
        std::string fileShape2, fileShape5;
    };
    const std::string before2 = Shown(2);
    const std::string original = Slurp(file);
    const std::vector<Case> cases = {
        {"another shape", 2, false, "theirs", "mine"},
        {"the same shape", 5, false, before2, "mine"},
        {"a page with a shape deleted here", 2, true, before2, "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAgain(original);
        ASSERT_EQ(JotletSet(dir, file, c.theirShape, "theirs").code, 0);
        Write(5, "mine");
        if (c.deleteAShapeHere) {
            host::Page& page = *doc->Model().Pages().front();
            std::vector<host::ShapeNode*> others;
            for (host::ShapeNode* node : page.Shapes()) {
                if (node->Id() != 2 && node->Id() != 5) {
                    others.push_back(node);
                }
            }
            ASSERT_FALSE(others.empty());
            doc->Model().DeleteShapes({others.front()});
        }
        answer.kind = host::DiskChangeAnswer::KeepMine;
        ASSERT_TRUE(doc->Save());
        EXPECT_EQ(OnDisk(file, 2), c.fileShape2);
        EXPECT_EQ(OnDisk(file, 5), c.fileShape5);
        EXPECT_FALSE(doc->ChangedOnDisk());
    }
}

// A drawing deleted or renamed while open: the question is asked with the
// file gone (so the host offers no reload), and Keep Mine writes it again.
TEST_F(DiskChange, AGoneFileIsWrittenAgainNotReadAgain) {
    const std::string original = Slurp(file);
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "deleted");
        StartAgain(original);
        asked.clear();
        const std::string moved = file + ".moved";
        if (renamed) {
            ASSERT_EQ(std::rename(file.c_str(), moved.c_str()), 0);
        } else {
            ASSERT_EQ(std::remove(file.c_str()), 0);
        }
        EXPECT_TRUE(doc->FileGone());
        doc->CheckDisk();
        EXPECT_TRUE(asked.empty()) << "nothing here to lose";
        Write(5, "mine");
        bool goneWhenAsked = false;
        app->SetDiskChangeQuestion([&](host::HostDocument& d) {
            goneWhenAsked = d.FileGone();
            return host::DiskChangeAnswer{host::DiskChangeAnswer::KeepMine, {}};
        });
        ASSERT_TRUE(doc->Save());
        EXPECT_TRUE(goneWhenAsked);
        EXPECT_FALSE(doc->FileGone());
        EXPECT_EQ(OnDisk(file, 5), "mine");
        if (renamed) {
            EXPECT_NE(OnDisk(moved, 5), "mine") << "the renamed file is left as it was";
        }
    }
}

// Without a question nothing is saved over the other program's change.
TEST_F(DiskChange, WithoutAQuestionTheSaveIsRefused) {
    app->SetDiskChangeQuestion({});
    ASSERT_EQ(JotletSet(dir, file, 2, "theirs").code, 0);
    Write(5, "mine");
    try {
        doc->Save();
        ADD_FAILURE() << "saved over another program's change";
    } catch (const base::RuntimeError& e) {
        EXPECT_NE(e.Description().find("another program changed the file"), std::string::npos)
            << e.Description();
    }
    EXPECT_EQ(OnDisk(file, 2), "theirs");
}

// Gaining focus: a document without changes of its own is read again without
// a question; one with changes asks once for each state of the file.
TEST_F(DiskChange, FocusReadsAnUnchangedDocumentAgain) {
    ASSERT_EQ(JotletSet(dir, file, 2, "theirs").code, 0);
    EXPECT_TRUE(doc->ChangedOnDisk());
    doc->CheckDisk();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Shown(2), "theirs");
    EXPECT_FALSE(doc->ChangedOnDisk());

    Write(5, "mine");
    ASSERT_TRUE(doc->Save());
    ASSERT_EQ(JotletSet(dir, file, 2, "again").code, 0);
    Write(5, "mine, more");
    answer.kind = host::DiskChangeAnswer::Cancel;
    doc->CheckDisk();
    doc->CheckDisk();
    EXPECT_EQ(asked.size(), 1u) << "one question for one state of the file";
    EXPECT_EQ(Shown(5), "mine, more");
    // The change was written while the host did not hold the drawing; now it does.
    EXPECT_TRUE(doc->HoldsLock());
    answer.kind = host::DiskChangeAnswer::KeepMine;
    EXPECT_TRUE(doc->Save());
    EXPECT_EQ(OnDisk(file, 5), "mine, more");
}

// Another program rewrites the open file in place (not by rename): the save
// still works, from the bytes the host read, after the question.
TEST_F(DiskChange, InPlaceRewriteUnderTheHostThenSave) {
    Write(5, "mine");
    const std::string otherDrawing =
        Slurp(DataDir() + "/aspose__Working-with-Pages__Drawing1.vsdx");
    {
        std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
        out.write(otherDrawing.data(), static_cast<std::streamsize>(otherDrawing.size()));
    }
    answer.kind = host::DiskChangeAnswer::KeepMine;
    ASSERT_TRUE(doc->Save());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(OnDisk(file, 5), "mine");
    Write(5, "mine again");
    EXPECT_TRUE(doc->Save());
    EXPECT_EQ(asked.size(), 1u);
}

// A read-only document is never saved over its file; Save As writes another
// and the document is no longer read-only.
TEST_F(DiskChange, ReadOnlyDocumentSavesOnlyUnderAnotherName) {
    doc->SetReadOnly("locked by Jane Doe");
    Write(5, "mine");
    EXPECT_FALSE(doc->HoldsLock());
    const std::string before = Slurp(file);
    EXPECT_THROW(doc->Save(), base::RuntimeError);
    EXPECT_EQ(Slurp(file), before);
    const std::string other = dir.path().toStdString() + "/copy.vsdx";
    doc->SaveAs(other);
    EXPECT_FALSE(doc->ReadOnly());
    EXPECT_EQ(OnDisk(other, 5), "mine");
    EXPECT_EQ(Slurp(file), before);
}
