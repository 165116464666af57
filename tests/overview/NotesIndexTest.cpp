// The overview's index of a whole drawing, over the real host: exactly the
// shapes with notes, following writes, renames, deletes, pastes and undo,
// and the search with the find dialog's options.

#include <gtest/gtest.h>

#include "TestDrawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "notes/cells/NoteCells.h"
#include "overview/NotesIndex.h"
#include "platform/editor/TextSearch.h"

namespace {

constexpr int kCase = platform::TextSearchFlags::MatchCase;
constexpr int kWords = platform::TextSearchFlags::WholeWord;

struct Index : ::testing::Test {
    testcommon::DrawingCopy copy{"aspose__Working-with-Pages__Drawing1.vsdx"};
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> doc = app->Open(copy.Path());
    overview::NotesIndex index;

    std::shared_ptr<hostapi::IShape> Shape(std::int16_t page, std::int32_t i) {
        return doc->Pages()->Item(page)->Shapes()->Item(i);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const overview::NoteRow& row : index.Rows()) {
            out.push_back(std::to_string(row.page) + ":" + row.shapeName.toStdString());
        }
        return out;
    }
};

}  // namespace

TEST_F(Index, ListsExactlyTheShapesWithNotesAndFollowsChanges) {
    const std::int16_t last = doc->Pages()->Count();
    auto a = Shape(1, 1);
    auto b = Shape(last, 1);
    auto empty = Shape(2, 1);
    ASSERT_GT(last, 2);
    NoteCells::WriteNote(*a, 1, "First line\nsecond line");
    NoteCells::WriteNote(*b, 3, "{\\rtf1\\ansi Review the {\\b budget} figure\\par}");
    NoteCells::EnsureNoteCells(*empty);  // cells without text: no row
    index.Build(*doc);
    const std::string pa = "1:" + a->Name();
    const std::string pb = std::to_string(last) + ":" + b->Name();
    ASSERT_EQ(Names(), (std::vector<std::string>{pa, pb}));
    const overview::NoteRow& rowB = index.Rows()[1];
    EXPECT_EQ(rowB.NoteDigits(), QStringLiteral("- - 3"));
    EXPECT_EQ(rowB.FirstLine(3),
              QStringLiteral("Review the budget figure"));  // plain text of the RTF
    EXPECT_EQ(index.Rows()[0].FirstLine(1), QStringLiteral("First line"));

    // A rename, a note written, a note cleared.
    dynamic_cast<host::HostShape&>(*a).Rename("Renamed");
    index.Update(a);
    EXPECT_EQ(index.Rows()[0].shapeName, QStringLiteral("Renamed"));
    NoteCells::WriteNote(*empty, 2, "now");
    index.Update(empty);
    EXPECT_EQ(index.Rows().size(), 3u);
    EXPECT_EQ(index.Rows()[1].shape, empty);  // kept in page order
    NoteCells::WriteNote(*empty, 2, "");
    index.Update(empty);
    EXPECT_EQ(index.Rows().size(), 2u);

    // Undo of the clearing brings the row back; deleting the shape drops it.
    doc->Undo();
    index.Update(empty);
    EXPECT_EQ(index.Rows().size(), 3u);
    auto win = doc->DrawingWindow();
    win->SetPage(*empty->ContainingPage());
    win->Select(*empty, hostapi::visSelect);
    win->DeleteSelection();
    index.DropDeleted();
    EXPECT_EQ(index.Rows().size(), 2u);
    index.Update(empty);  // a deleted shape is no row either way
    EXPECT_EQ(index.Rows().size(), 2u);

    // A pasted copy carries the notes: a row of its own.
    win->SetPage(*a->ContainingPage());
    win->Select(*a, hostapi::visSelect);
    win->Copy();
    win->Paste();
    ASSERT_EQ(win->Selection()->Count(), 1);
    index.Update(win->Selection()->Item(1));
    EXPECT_EQ(index.Rows().size(), 3u);
    index.Build(*doc);
    EXPECT_EQ(index.Rows().size(), 3u);
}

TEST_F(Index, SearchFindsAWordInAnyNoteWithTheFindOptions) {
    const std::int16_t last = doc->Pages()->Count();
    NoteCells::WriteNote(*Shape(1, 1), 1, "Budgets are fine");
    NoteCells::WriteNote(*Shape(last, 1), 3, "{\\rtf1\\ansi Check the {\\b Budget}\\par}");
    index.Build(*doc);
    struct Case {
        const char* query;
        int flags;
        std::size_t hits;
    };
    const Case cases[] = {
        {"budget", 0, 2},     {"budget", kWords, 1},
        {"Budget", kCase, 2}, {"budget", kCase, 0},
        {"BUDGETS", 0, 1},    {"", 0, 2},
        {"missing", 0, 0},    {"Budget", kCase | kWords, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index.Matching(QString::fromUtf8(c.query), c.flags).size(), c.hits)
            << c.query << " flags " << c.flags;
    }
    // The word only in note 3 of the shape on the last page.
    const auto hits = index.Matching(QStringLiteral("Check"), kWords);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(index.Rows()[hits[0]].page, last);
}

TEST(IndexEvents, OnlyTopLevelShapesGetRowsAndAddedShapesKeepDrawingOrder) {
    testcommon::DrawingCopy copy{"pyvsdx__test10_nested_shapes.vsdx"};
    auto app = host::HostApplication::Create();
    auto doc = app->Open(copy.Path());
    host::Page& page = *doc->Model().Pages().at(0);
    host::ShapeNode* inner = nullptr;
    for (host::ShapeNode* s : page.AllShapes()) {
        if (s->Parent() != nullptr) {
            inner = s;
            break;
        }
    }
    ASSERT_NE(inner, nullptr) << "the drawing has a group";
    ASSERT_GE(page.Shapes().size(), 2u);
    overview::NotesIndex index;
    index.Build(*doc);
    ASSERT_TRUE(index.Rows().empty());

    // A note on a sub-shape of a group is no row: a window cannot select it.
    auto sub = doc->ShapeObject(*inner);
    NoteCells::WriteNote(*sub, 1, "inside");
    index.Changed(sub.get());
    EXPECT_TRUE(index.Rows().empty());

    auto first = doc->ShapeObject(*page.Shapes()[0]);
    auto second = doc->ShapeObject(*page.Shapes()[1]);
    NoteCells::WriteNote(*second, 1, "second");
    index.Changed(second.get());
    NoteCells::WriteNote(*first, 2, "first");
    index.Changed(first.get());
    ASSERT_EQ(index.Rows().size(), 2u);
    EXPECT_EQ(index.Rows()[0].shape, second) << "a new row goes last on its page";
    std::unordered_map<const hostapi::IShape*, int> position{{first.get(), 1}, {second.get(), 2}};
    index.OrderPage(1, position);
    EXPECT_EQ(index.Rows()[0].shape, first);

    index.Removed(first.get());
    ASSERT_EQ(index.Rows().size(), 1u);
    index.Changed(first.get());  // no longer known: stays out
    EXPECT_EQ(index.Rows().size(), 1u);
    index.Added(first);
    EXPECT_EQ(index.Rows().size(), 2u);
}
