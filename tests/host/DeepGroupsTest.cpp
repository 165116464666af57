// Groups nested far deeper than any real drawing: opening, finding, writing a
// note, saving, copy and paste, delete and undo all walk the nesting without
// deepening the call stack.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

#include "HostTestSupport.h"
#include "host/core/Drawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "notes/cells/NoteCells.h"

using namespace hosttest;
using host::Drawing;
using host::ShapeNode;

namespace {

constexpr int kDepth = 100000;
constexpr int kShapes = kDepth + 1;

int LevelsAbove(const ShapeNode& shape) {
    int levels = 0;
    for (const ShapeNode* p = shape.Parent(); p; p = p->Parent()) {
        ++levels;
    }
    return levels;
}

}  // namespace

TEST(DeepGroups, HundredThousandLevelsOpenEditSaveCopyDeleteAndUndo) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/deep.vsdx";
    WriteDeepGroups(path, kDepth);
    {
        // As `jotlet set` and the notes window write a note: through the host.
        auto app = host::HostApplication::Create();
        auto doc = app->Open(path);
        host::Page& page = *doc->Model().Pages()[0];
        ASSERT_EQ(page.ShapeCount(), kShapes);
        ASSERT_EQ(page.Shapes().size(), 1u);
        const auto all = page.AllShapes();
        ASSERT_EQ(all.size(), static_cast<std::size_t>(kShapes));
        ShapeNode* deepest = page.FindShape(kShapes);
        ASSERT_NE(deepest, nullptr);
        EXPECT_EQ(all.back(), deepest);
        EXPECT_EQ(deepest->Name(), "Deepest");
        EXPECT_EQ(LevelsAbove(*deepest), kDepth);
        EXPECT_EQ(deepest->MasterId(), -1);
        NoteCells::WriteNote(*doc->ShapeObject(*deepest), 2, "at the bottom");
        doc->Save();
    }

    auto d = Drawing::Open(path);
    host::Page& page = *d->Pages()[0];
    ASSERT_EQ(page.ShapeCount(), kShapes);
    ShapeNode* deepest = page.FindShape(kShapes);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(NoteCells::TextOf(deepest->Formula("User.JotNote2")), "at the bottom");

    // The whole nest comes along with a paste, with new IDs and copy names.
    ShapeNode* outer = page.Shapes().front();
    ASSERT_EQ(outer->Name(), "Outer");
    const auto pasted = d->PasteShapes(page, d->CopyShapes({outer}));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(page.ShapeCount(), 2 * kShapes);
    const ShapeNode* copy = page.FindShape(2 * kShapes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Deepest." + std::to_string(2 * kShapes));
    EXPECT_EQ(LevelsAbove(*copy), kDepth);

    // A shape inside a deleted group goes with it.
    d->DeleteShapes({deepest, outer});
    EXPECT_TRUE(deepest->IsDeleted());
    EXPECT_EQ(page.ShapeCount(), kShapes);
    d->Undo();
    EXPECT_FALSE(deepest->IsDeleted());
    EXPECT_EQ(page.FindShape(kShapes), deepest);
    d->Undo();
    EXPECT_EQ(page.ShapeCount(), kShapes);

    const std::string out = dir.path().toStdString() + "/out.vsdx";
    d->Save(out);
    auto again = Drawing::Open(out);
    EXPECT_EQ(again->Pages()[0]->ShapeCount(), kShapes);
    EXPECT_EQ(LevelsAbove(*again->Pages()[0]->FindShape(kShapes)), kDepth);
}
