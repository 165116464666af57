// jotlet list against the drawing model read through the shape objects: the
// same lines, in page order, on a page read in several runs of shapes.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"
#include "notes/cells/NoteCells.h"

#include "RunJotlet.h"
#include "TestDrawing.h"

namespace {

// What list prints, made through HasNoteCells and NoteHoldsText.
std::string Expected(const std::string& file, bool all) {
    auto app = host::HostApplication::Create();
    auto doc = app->Open(file);
    std::string out;
    for (host::Page* page : doc->Model().TabOrder()) {
        for (host::ShapeNode* node : page->AllShapes()) {
            const std::shared_ptr<hostapi::IShape> shape = doc->ShapeObject(*node);
            const bool hasCells = NoteCells::HasNoteCells(*shape);
            if (!hasCells && !all) {
                continue;
            }
            std::string notes;
            for (int n = 1; hasCells && n <= NoteCells::kNoteCount; ++n) {
                if (NoteCells::NoteHoldsText(*shape, n)) {
                    notes += (notes.empty() ? "" : ",") + std::to_string(n);
                }
            }
            out += page->Name() + "\t" + std::to_string(node->Id()) + "\t" + node->Name() + "\t" +
                   (notes.empty() ? "-" : notes) + "\n";
        }
    }
    return out;
}

}  // namespace

// A page of 153 shapes with notes here and there: some with text, some
// empty, one shape with only one of the three cells.
TEST(CliList, PrintsWhatTheShapeObjectsSayInPageOrder) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-Shapes__Drawing1.vsdx");
    {
        auto app = host::HostApplication::Create();
        auto doc = app->Open(file);
        const std::vector<host::ShapeNode*> shapes = doc->Model().TabOrder().front()->AllShapes();
        ASSERT_GT(shapes.size(), 150u);
        for (std::size_t i = 0; i < shapes.size(); i += 7) {
            const std::shared_ptr<hostapi::IShape> shape = doc->ShapeObject(*shapes[i]);
            NoteCells::WriteNote(*shape, static_cast<int>(1 + i % 3), i % 2 ? "note" : "");
        }
        const std::shared_ptr<hostapi::IShape> partial = doc->ShapeObject(*shapes[3]);
        if (!partial->SectionExists(hostapi::visSectionUser, 0)) {
            partial->AddSection(hostapi::visSectionUser);
        }
        partial->AddNamedRow(hostapi::visSectionUser, NoteCells::RowName(2),
                             hostapi::visTagDefault);
        partial->Cells(NoteCells::CellName(2))->SetFormula(NoteCells::FormulaOf("two"));
        doc->Save();
    }
    for (const bool all : {false, true}) {
        std::vector<std::string> args = {"list", file};
        if (all) {
            args.push_back("--all");
        }
        const clitest::Result r = clitest::Jotlet(dir, args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string expected = Expected(file, all);
        EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), all ? 150 : 20);
        EXPECT_EQ(r.out, expected);
    }
}
