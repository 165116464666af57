// A drawing opened with part of its shapes answers as the whole drawing does
// for what it kept, and the cutting of page text is exact.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "base/RuntimeError.h"
#include "host/core/Drawing.h"
#include "host/core/ShapeContent.h"
#include "notes/cells/NoteCells.h"

namespace {

using host::Drawing;
using host::KeepOfShapes;
using host::ShapeContent;
using host::ShapeNode;
using hosttest::CopyTestDrawing;

// The content most of these tests cut to: the user section alone. It is the default of Cut and the
// content the damaged page is opened with.
const ShapeContent kUser{{"User"}};

// The text as KeepOfShapes leaves it; "(whole)" when it gives up.
std::string Cut(std::string text, const ShapeContent& content = kUser) {
    // The cutting happens inside the buffer: kept bytes move to the front and the return value is
    // their length. The string is taken by value because it is overwritten.
    const std::size_t kept = KeepOfShapes(text.data(), text.size(), content);
    // Bytes past the kept length are left over from the old text, so they are dropped here. A
    // length of 0 is the signal for giving up, not an empty result.
    return kept == 0 ? "(whole)" : text.substr(0, kept);
}

TEST(ShapeContent, CutsShapesDownToTheirAttributesSubShapesAndWantedSections) {
    // One text and what must be left of it. The label is printed when the case fails, and an
    // expected "(whole)" means the cutter must give up rather than guess.
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // The expected strings are compared byte for byte, so they fix the white space too: it goes
    // inside Shapes and Shape, but stays before the outermost Shapes and after its end tag. A kept
    // section is copied as written, even with odd spacing such as "Section  N = ". The UTF-16 case
    // passes its length of 8, because the literal holds zero bytes that would otherwise end it
    // after the first character.
    const std::vector<Case> cases = {
        {"cells, other sections and text go; the user section stays",
         "<?xml version='1.0'?>\n<PageContents><Shapes><Shape ID='1' Name='a'>"
         "<Cell N='PinX' V='1'/><Section N='Geometry' IX='0'><Row T='MoveTo'><Cell N='X' "
         "V='0'/></Row></Section><Section N='User'><Row N='JotNote1'><Cell N='Value' V='x' "
         "U='STR'/></Row></Section><Text>hi<cp IX='0'/></Text></Shape></Shapes></PageContents>",
         "<?xml version='1.0'?>\n<PageContents><Shapes><Shape ID='1' Name='a'>"
         "<Section N='User'><Row N='JotNote1'><Cell N='Value' V='x' "
         "U='STR'/></Row></Section></Shape></Shapes></PageContents>"},
        {"sub-shapes are shapes too; white space between shapes goes",
         "<PageContents>\n <Shapes>\n  <Shape ID='1' Type='Group'>\n   <Cell N='PinX' V='1'/>\n"
         "   <Shapes>\n    <Shape ID='2'><Section N='User'/><Text>t</Text></Shape>\n"
         "   </Shapes>\n  </Shape>\n </Shapes>\n</PageContents>",
         "<PageContents>\n <Shapes><Shape ID='1' Type='Group'><Shapes><Shape ID='2'>"
         "<Section N='User'/></Shape></Shapes></Shape></Shapes>\n</PageContents>"},
        {"markup inside dropped elements: '>' in values, comments, CDATA, instructions",
         "<PageContents><Shapes><Shape ID=\"3\"><Cell N='A' F='IF(x>1,\"/>\",2)'/>"
         "<Text><![CDATA[<Section N='User'>]]><!-- <Shape> --><?pi <x> ?></Text>"
         "<Section  N = \"User\" ><Row N='r'/></Section ></Shape></Shapes></PageContents>",
         "<PageContents><Shapes><Shape ID=\"3\"><Section  N = \"User\" ><Row N='r'/>"
         "</Section ></Shape></Shapes></PageContents>"},
        {"everything outside the shapes stays",
         "<PageContents><!-- c --><Shapes><Shape ID='1'><Cell N='PinX' V='1'/></Shape></Shapes>"
         "<Connects><Connect FromSheet='1'/></Connects></PageContents>\n",
         "<PageContents><!-- c --><Shapes><Shape ID='1'></Shape></Shapes>"
         "<Connects><Connect FromSheet='1'/></Connects></PageContents>\n"},
        {"several sections asked for",
         "<PageContents><Shapes><Shape ID='1'><Section N='Property'><Row N='p'/></Section>"
         "<Section N='Character'/><Section N='User'/></Shape></Shapes></PageContents>",
         "<PageContents><Shapes><Shape ID='1'><Section N='Property'><Row N='p'/></Section>"
         "<Section N='User'/></Shape></Shapes></PageContents>"},
        {"a byte-order mark and a declaration stay",
         "\xEF\xBB\xBF<?xml version='1.0'?><PageContents><Shapes/></PageContents>",
         "\xEF\xBB\xBF<?xml version='1.0'?><PageContents><Shapes/></PageContents>"},
        {"a document type is left to the parser", "<!DOCTYPE x [<!ENTITY e 'v'>]><PageContents/>",
         "(whole)"},
        {"an end tag that does not match",
         "<PageContents><Shapes><Shape><Cell></Section>"
         "</Shape></Shapes></PageContents>",
         "(whole)"},
        {"an unclosed element", "<PageContents><Shapes><Shape ID='1'>", "(whole)"},
        {"an unterminated value", "<PageContents><Shapes><Shape ID='1><Cell/></Shape>", "(whole)"},
        {"an unterminated comment", "<PageContents><!-- x </PageContents>", "(whole)"},
        {"an attribute without a value",
         "<PageContents><Shapes><Shape ID></Shape></Shapes>"
         "</PageContents>",
         "(whole)"},
        {"an element name that is no name",
         "<PageContents><Shapes><Shape><1Cell/></Shape>"
         "</Shapes></PageContents>",
         "(whole)"},
        {"an attribute name that is no name",
         "<PageContents><Shapes><Shape><Cell -N='a'/>"
         "</Shape></Shapes></PageContents>",
         "(whole)"},
        {"UTF-16", std::string("<\0P\0/\0>\0", 8), "(whole)"},
    };
    for (const Case& c : cases) {
        // Each case asks for two sections, not the default one. In the case with Property,
        // Character and User, the first and last stay and Character goes; a shape without a
        // Property section simply keeps its User section.
        EXPECT_EQ(Cut(c.in, ShapeContent{{"User", "Property"}}), c.out) << c.what;
    }
    // A whole content changes nothing, whatever the text.
    EXPECT_EQ(Cut("<a><b>", ShapeContent{}), "<a><b>");
}

TEST(ShapeContent, ForCellsAsksForTheSectionsOfTheCells) {
    // The section is what stands before the first dot, and a repeated one is listed once: two
    // cells in different rows, one of them a Prompt, still give a single "User".
    EXPECT_EQ(ShapeContent::ForCells({"User.JotNote1", "User.JotNote2.Prompt"}).sections,
              std::vector<std::string>{"User"});
    // The prefix in a cell name is not always the section's own name: "Prop" must become
    // "Property", which is what the N attribute in the page text says. The order is that of first
    // use.
    EXPECT_EQ(ShapeContent::ForCells({"User.a", "Prop.b.Label"}).sections,
              (std::vector<std::string>{"User", "Property"}));
    // PinX sits directly in the shape and belongs to no named section, so a cut would lose it. One
    // such cell makes the whole request whole, even beside "User.a".
    EXPECT_TRUE(ShapeContent::ForCells({"User.a", "PinX"}).IsWhole());
    // A prefix that maps to no section also falls back to reading everything, so an unknown name
    // cannot lead to a cell being silently missing.
    EXPECT_TRUE(ShapeContent::ForCells({"Nonsense.a"}).IsWhole());
}

// Everything a reader of the note cells asks of a shape.
void ExpectSameShapes(Drawing& whole, Drawing& cut, const std::string& file) {
    // The counts are asserted, not expected, because the loops below index both drawings with the
    // same numbers. A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(whole.Pages().size(), cut.Pages().size()) << file;
    // Two buffers, because both views are held at once when they are compared. With a shared one,
    // the second call could overwrite text the first view refers to.
    std::string scratchWhole, scratchCut;
    for (std::size_t p = 0; p < whole.Pages().size(); ++p) {
        const std::vector<ShapeNode*> a = whole.Pages()[p]->AllShapes();
        const std::vector<ShapeNode*> b = cut.Pages()[p]->AllShapes();
        ASSERT_EQ(a.size(), b.size()) << file << " page " << p;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string where =
                file + " page " + std::to_string(p) + " shape " + std::to_string(a[i]->Id());
            EXPECT_EQ(a[i]->Id(), b[i]->Id()) << where;
            EXPECT_EQ(a[i]->Name(), b[i]->Name()) << where;
            EXPECT_EQ(a[i]->NameU(), b[i]->NameU()) << where;
            EXPECT_EQ(a[i]->MasterId(), b[i]->MasterId()) << where;
            EXPECT_EQ(a[i]->Children().size(), b[i]->Children().size()) << where;
            // Only the presence of an inherited shape is compared. The pointers belong to two
            // separate drawings and would never be equal.
            EXPECT_EQ(a[i]->Inherited() != nullptr, b[i]->Inherited() != nullptr) << where;
            // Every user cell the whole shape has, local or inherited, and the notes.
            std::vector<std::string> cells;
            // The note cells are asked for even where no shape has them, so that a missing cell
            // must be missing in both drawings.
            for (int n = 1; n <= NoteCells::kNoteCount; ++n) {
                cells.push_back(NoteCells::CellName(n));
            }
            // The names are gathered from the whole drawing, up the chain of inherited shapes, and
            // then asked of both. A row found on a shape and on its master is listed twice, which
            // only repeats a check.
            for (const ShapeNode* s = a[i]; s != nullptr; s = s->Inherited()) {
                for (pugi::xml_node row : s->Section("User", -1, true).children("Row")) {
                    cells.push_back(std::string("User.") + row.attribute("N").value());
                    cells.push_back(cells.back() + ".Prompt");
                }
            }
            for (const std::string& cell : cells) {
                const auto va = a[i]->FormulaView(cell, scratchWhole);
                const auto vb = b[i]->FormulaView(cell, scratchCut);
                // This must stop on a mismatch: below, only the first view is tested before both
                // are dereferenced.
                ASSERT_EQ(va.has_value(), vb.has_value()) << where << " " << cell;
                if (va) {
                    EXPECT_EQ(std::string_view(va->text), std::string_view(vb->text))
                        << where << " " << cell;
                    EXPECT_EQ(va->quotedValue, vb->quotedValue) << where << " " << cell;
                }
            }
        }
    }
}

TEST(ShapeContent, EveryCorpusDrawingReadsTheSameForItsUserCells) {
    // One note cell is enough to ask for, since the request is reduced to its section and the
    // other notes are rows of that same section.
    const ShapeContent notes = ShapeContent::ForCells({NoteCells::CellName(1)});
    for (const std::string& file : hosttest::CorpusFiles()) {
        const std::string path = hosttest::DataDir() + "/" + file;
        std::unique_ptr<Drawing> whole, cut;
        try {
            whole = Drawing::Open(path);
        } catch (const base::RuntimeError& e) {
            // A drawing the model refuses is refused the same way cut.
            EXPECT_THROW(Drawing::Open(path, {}, {}, notes), base::RuntimeError) << file;
            // There is no whole drawing to compare with, so the file is done once the cut opening
            // has been refused as well.
            continue;
        }
        // Opened outside the try: if only the cut drawing is refused, the exception reaches the
        // test framework and fails the test.
        cut = Drawing::Open(path, {}, {}, notes);
        ExpectSameShapes(*whole, *cut, file);
    }
}

TEST(ShapeContent, NotesOnShapesSubShapesAndMastersReadTheSameAndTheCutDrawingIsNotSaved) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, "aspose__Working-Shapes__Drawing1.vsdx");
    {
        auto d = Drawing::Open(path);
        // Counts on across pages, so the 1st, 3rd, 5th shape of the document get notes and the
        // others keep what they had.
        int n = 0;
        for (const auto& page : d->Pages()) {
            for (ShapeNode* s : page->AllShapes()) {
                // Every other shape, sub-shapes and shapes with masters included.
                if (++n % 2 == 0) {
                    continue;
                }
                for (int note = 1; note <= NoteCells::kNoteCount; ++note) {
                    if (!s->HasCell(NoteCells::CellName(note), true)) {
                        d->AddNamedRow(*s, "User", NoteCells::RowName(note));
                    }
                    // Note 2 is written with empty text, so an empty note is compared too and must
                    // not read as a missing one.
                    d->SetFormula(*s, NoteCells::CellName(note),
                                  NoteCells::FormulaOf(note == 2 ? "" : "note " + s->Name()));
                }
            }
        }
        d->Save(path);
    }
    // Taken after the notes are saved and before the refused save, to be compared with the file at
    // the end.
    const std::string before = hosttest::Slurp(path);
    auto whole = Drawing::Open(path);
    auto cut = Drawing::Open(path, {}, {}, ShapeContent::ForCells({NoteCells::CellName(1)}));
    ExpectSameShapes(*whole, *cut, "with notes");
    // The shapes' own cells, geometry and text are not kept.
    ASSERT_TRUE(whole->Pages()[0]->AllShapes().front()->Xml().child("Cell"));
    // The assertion on the whole drawing above makes this meaningful: that same first shape does
    // have cells of its own when nothing is cut.
    EXPECT_FALSE(cut->Pages()[0]->AllShapes().front()->Xml().child("Cell"));
    EXPECT_FALSE(cut->Pages()[0]->AllShapes().front()->Xml().child("Text"));

    // A try block instead of EXPECT_THROW, because the message is checked as well as the type. The
    // line after Save is reached only when nothing was thrown.
    try {
        cut->Save(path);
        ADD_FAILURE() << "a drawing opened in part was saved";
    } catch (const base::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("opened to read some of its cells only"),
                  std::string::npos)
            << e.what();
    }
    // The refusal has to come before anything is written: the file still holds the same bytes.
    EXPECT_EQ(hosttest::Slurp(path), before);
}

TEST(ShapeContent, ADamagedPageIsReportedAsWhenOpenedWhole) {
    QTemporaryDir dir;
    const std::string good = CopyTestDrawing(dir, "aspose__Working-Shapes__Drawing1.vsdx");
    // Damage inside elements the cutting drops.
    for (const std::string damage : {"<Cell N='open' V='1'>", "<Text>a</Txt>", "<9/>"}) {
        // Read afresh from the good file each round, so each kind of damage is tested alone.
        auto entries = hosttest::Entries(good);
        bool damaged = false;
        for (auto& [name, bytes] : entries) {
            const std::size_t at = bytes.find("<Cell ");
            // Only the first page part that holds a cell is damaged. The text goes right before
            // that cell: an element never closed, an end tag that does not match, or a name
            // starting with a digit.
            if (name.starts_with("visio/pages/page") && at != std::string::npos && !damaged) {
                bytes.insert(at, damage);
                damaged = true;
            }
        }
        ASSERT_TRUE(damaged);
        const std::string bad = dir.filePath("bad.vsdx").toStdString();
        hosttest::MakeZip(bad, entries);
        std::string wholeError, cutError;
        try {
            Drawing::Open(bad);
        } catch (const base::RuntimeError& e) {
            wholeError = e.what();
        }
        try {
            Drawing::Open(bad, {}, {}, kUser);
        } catch (const base::RuntimeError& e) {
            cutError = e.what();
        }
        // Also rules out that neither opening failed: two empty messages would be equal and pass
        // the next check.
        EXPECT_NE(wholeError.find("not well-formed"), std::string::npos) << damage << wholeError;
        // The cutter gives up on such text, as in the table above, so the parser sees it uncut and
        // reports the same error.
        EXPECT_EQ(cutError, wholeError) << damage;
    }
}

}  // namespace
