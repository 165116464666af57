// The drawing model and package over the real drawings of tests/data/vsdx.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <map>

#include "HostTestSupport.h"
#include "base/RuntimeError.h"
#include "host/core/CellFormula.h"
#include "host/core/Drawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "notes/cells/NoteCells.h"

using namespace hosttest;
using host::Drawing;
using host::ShapeNode;

namespace {

// A note as the notes window reads it; "<no notes>" for a shape without them.
std::string ReadNote(hostapi::IShape& shape, int note) {
    // ReadNote gives an empty optional for a shape without note cells and an empty string for an
    // empty note; the marker text keeps the two apart in comparisons.
    return NoteCells::ReadNote(shape, note).value_or("<no notes>");
}

bool IsPagePart(const std::string& name) {
    // The prefix accepts "visio/pages/page1.xml" but also "visio/pages/pages.xml", the list of
    // pages, which is therefore excluded by name; relationship parts are excluded by their folder.
    return name.rfind("visio/pages/page", 0) == 0 && name.find("/_rels/") == std::string::npos &&
           name != "visio/pages/pages.xml";
}

// The parameter is a file name inside DataDir(), so each drawing of the corpus runs as a test of
// its own.
class CorpusTest : public ::testing::TestWithParam<std::string> {};

}  // namespace

// Open and save without change: the same entries, in the same order, with the
// same content.
TEST_P(CorpusTest, SaveWithoutChangeKeepsEveryEntry) {
    QTemporaryDir dir;
    const std::string src = DataDir() + "/" + GetParam();
    const std::string out = dir.path().toStdString() + "/out.vsdx";
    auto d = Drawing::Open(src);
    EXPECT_FALSE(d->Modified());
    d->Save(out);
    EXPECT_EQ(Entries(out), Entries(src));
}

// A note on every shape of every page reads back identical after save and
// reopen; entries other than the pages stay identical.
TEST_P(CorpusTest, NoteOnEveryShapeSurvivesSaveAndReopen) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, GetParam());
    const auto before = Entries(path);
    // Keyed by page ID and shape ID together, since a shape ID is unique just within its page.
    std::map<std::pair<int, int>, std::string> written;
    {
        // The host and the document live in this block alone, so what is read further down comes
        // from the saved file and not from objects still in memory.
        auto app = host::HostApplication::Create();
        auto doc = app->Open(path);
        for (const auto& page : doc->Model().Pages()) {
            for (ShapeNode* s : page->AllShapes()) {
                // The text mixes what storage could spoil: double quotes, which a formula doubles,
                // markup characters, a tab, a bare newline beside a CR LF pair, and UTF-8
                // sequences of two, three and four bytes.
                const std::string text =
                    "Shape \"" + s->Name() +
                    "\"\nline 2 \xC3\xBC\xE2\x82\xAC \xF0\x9F\x93\x9D '&<>'\r\n\tend";
                NoteCells::WriteNote(*doc->ShapeObject(*s), 2, text);
                written[{page->Id(), s->Id()}] = text;
            }
        }
        doc->Save();
    }
    auto app = host::HostApplication::Create();
    auto doc = app->Open(path);
    std::size_t seen = 0;
    for (const auto& page : doc->Model().Pages()) {
        for (ShapeNode* s : page->AllShapes()) {
            auto shape = doc->ShapeObject(*s);
            // Writing note 2 is expected to create the cells of the other notes as well: the cell
            // of note 3 exists, and note 1 reads as empty rather than as "<no notes>".
            ASSERT_TRUE(shape->CellExists("User.JotNote3", 0)) << s->Name();
            EXPECT_EQ(ReadNote(*shape, 2), written.at({page->Id(), s->Id()}));
            EXPECT_EQ(ReadNote(*shape, 1), "");
            ++seen;
        }
    }
    // Catches a shape lost in the save, which the loop above would pass over in silence; an added
    // one would already fail in written.at().
    EXPECT_EQ(seen, written.size());
    const auto after = Entries(path);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        // Writing notes may change page parts and nothing else. In a drawing without shapes
        // nothing was written, so there the page parts have to be identical too.
        if (!IsPagePart(after[i].first) || written.empty()) {
            EXPECT_EQ(after[i].second, before[i].second) << after[i].first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             // GoogleTest accepts just letters, digits and underscores in a
                             // parameter name and needs the names to differ: "pyvsdx__test1.vsdx"
                             // becomes "pyvsdx__test1_vsdx". File names that differ in punctuation
                             // alone would collide.
                             std::string n = p.param;
                             for (char& c : n) {
                                 // The cast matters where char is signed: isalnum is undefined for
                                 // negative values other than EOF.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return n;
                         });

TEST(Drawing, OneMegabyteNoteSurvives) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    std::string big;
    // Whole lines are added until 1,048,576 bytes are reached, so the note ends slightly above one
    // megabyte.
    while (big.size() < (1 << 20)) {
        big += "Line with \"quotes\", \xC3\xA9 and a newline\n";
    }
    {
        auto app = host::HostApplication::Create();
        auto doc = app->Open(path);
        NoteCells::WriteNote(*doc->ShapeObject(*doc->Model().Pages()[1]->Shapes().front()), 3, big);
        doc->Save();
    }
    auto app = host::HostApplication::Create();
    auto doc = app->Open(path);
    EXPECT_EQ(ReadNote(*doc->ShapeObject(*doc->Model().Pages()[1]->Shapes().front()), 3), big);
}

// The storage form of cells: strings as V/U='STR' without F, other formulas in F.
TEST(Drawing, StringFormulaIsStoredAsValue) {
    QTemporaryDir dir;
    auto d = Drawing::Open(CopyTestDrawing(dir, "aspose__Working-with-Text__FindReplaceText.vsdx"));
    ShapeNode& s = *d->Pages()[0]->Shapes().front();
    d->AddNamedRow(s, "User", "Row1");
    d->SetFormula(s, "User.Row1", "\"a\"\"b\"");
    // With true as second argument FindCell looks at the shape's own cells alone; with false it
    // also reads through to the master.
    auto c = s.FindCell("User.Row1", true);
    ASSERT_TRUE(c);
    // The formula spells a quote mark as two, while the stored value holds the plain text: "a""b"
    // becomes a"b. Formula() below has to double it again.
    EXPECT_EQ(c->v, "a\"b");
    EXPECT_EQ(c->u, "STR");
    EXPECT_FALSE(c->hasF);
    EXPECT_EQ(s.Formula("User.Row1"), "\"a\"\"b\"");

    // Going from a string to an expression has to clear the STR unit as well; otherwise the cell
    // would still read as a quoted string.
    d->SetFormula(s, "User.Row1", "Width*2");
    c = s.FindCell("User.Row1", true);
    EXPECT_EQ(c->f, "Width*2");
    EXPECT_NE(c->u, "STR");
    EXPECT_EQ(s.Formula("User.Row1"), "Width*2");

    // An empty string is a formula of its own and must read back as two quote marks, not as an
    // absent formula.
    d->SetFormula(s, "User.Row1", "\"\"");
    EXPECT_EQ(s.Formula("User.Row1"), "\"\"");
    // SetFormula does not create rows: the row has to exist, by AddNamedRow or by inheritance, and
    // reading an unknown cell throws too.
    EXPECT_THROW(d->SetFormula(s, "User.NoSuchRow", "1"), base::RuntimeError);
    EXPECT_THROW(s.Formula("User.NoSuchRow"), base::RuntimeError);
}

TEST(Drawing, NewUserSectionSitsAfterSingleCellsWithHostRows) {
    QTemporaryDir dir;
    auto d = Drawing::Open(CopyTestDrawing(dir, "aspose__Working-with-Text__FindReplaceText.vsdx"));
    ShapeNode* target = nullptr;
    for (ShapeNode* s : d->Pages()[0]->AllShapes()) {
        // Looks for a shape that has sections but no User section of its own, so that AddNamedRow
        // has to create the section and choose its place among the others.
        if (s->Xml().child("Section") && !s->Section("User", -1, true)) {
            target = s;
            break;
        }
    }
    ASSERT_NE(target, nullptr);
    pugi::xml_node row = d->AddNamedRow(*target, "User", "JotNote1");
    // AddNamedRow returns the new row, so its parent is the section that was just created.
    pugi::xml_node sec = row.parent();
    // Walks back from the new section to the start of the shape: whatever precedes it must be a
    // single cell or a trigger, so no other section may come first.
    for (pugi::xml_node c = sec.previous_sibling(); c; c = c.previous_sibling()) {
        EXPECT_TRUE(std::string(c.name()) == "Cell" || std::string(c.name()) == "Trigger")
            << c.name();
    }
    EXPECT_TRUE(sec.next_sibling());  // Geometry, Text etc. follow
    // A new row starts with a Value cell of 0 and ends with a Prompt cell marked "No Formula".
    EXPECT_STREQ(row.first_child().attribute("N").value(), "Value");
    EXPECT_STREQ(row.first_child().attribute("V").value(), "0");
    EXPECT_STREQ(row.last_child().attribute("N").value(), "Prompt");
    EXPECT_STREQ(row.last_child().attribute("F").value(), "No Formula");
    // Adding a row that is already there throws rather than returning the old one, so callers have
    // to check first, as addNote does further down.
    EXPECT_THROW(d->AddNamedRow(*target, "User", "JotNote1"), base::RuntimeError);
}

// A User cell of the master counts as existing on the instance and reads
// through; writing it makes a local cell and leaves the master alone.
TEST(Drawing, InheritedUserCellCountsAsExisting) {
    QTemporaryDir dir;
    auto d = Drawing::Open(
        CopyTestDrawing(dir, "aspose__Working-with-User-defined-Cells__Drawing1.vsdx"));
    ShapeNode* instance = nullptr;
    std::string cellName;
    for (ShapeNode* s : d->Pages()[0]->AllShapes()) {
        const ShapeNode* m = s->Inherited();
        // Skips shapes without a master and shapes with a User section of their own; on what
        // remains, a User cell can come from the master alone.
        if (!m || s->Section("User", -1, true)) {
            continue;
        }
        if (pugi::xml_node sec = m->Section("User", -1, true)) {
            instance = s;
            // Uses whichever row the master's section lists first, so the test does not depend on
            // a certain cell name in the drawing.
            cellName = std::string("User.") + sec.child("Row").attribute("N").value();
            break;
        }
    }
    ASSERT_NE(instance, nullptr);
    // The same name is found when the master is included and not found when the search stays
    // local, which shows that nothing has been copied to the instance yet.
    EXPECT_TRUE(instance->FindCell(cellName, false));
    EXPECT_FALSE(instance->FindCell(cellName, true));
    const std::string inherited = instance->Formula(cellName);
    EXPECT_EQ(inherited, instance->Inherited()->Formula(cellName));

    d->SetFormula(*instance, cellName, "\"local\"");
    EXPECT_TRUE(instance->FindCell(cellName, true));
    EXPECT_EQ(instance->Formula(cellName), "\"local\"");
    // The master's formula is read again after the write: had the write gone through to the shared
    // cell, other shapes of this master would have changed with it.
    EXPECT_EQ(instance->Inherited()->Formula(cellName), inherited);
}

// The list command reads the note cells through formula views in one pass;
// it answers as the shape objects do for every state a shape's note cells
// can be in: none, some, all three, inherited from the master, formulas that
// are no string, the empty string.
TEST(Drawing, NoteStateFromFormulaViewsAgreesWithTheShapeObjects) {
    QTemporaryDir dir;
    auto app = host::HostApplication::Create();
    auto doc = app->Open(CopyTestDrawing(dir, "aspose__Working-Shapes__Drawing1.vsdx"));
    Drawing& d = doc->Model();
    const auto addNote = [&](ShapeNode& s, int note, const std::string& formula) {
        // Checks the shape's own cells alone. An inherited cell still needs a local row, while
        // adding a row that is already local would throw.
        if (!s.HasCell(NoteCells::CellName(note), true)) {
            d.AddNamedRow(s, "User", NoteCells::RowName(note));
        }
        d.SetFormula(s, NoteCells::CellName(note), formula);
    };
    // Each inner list is one state: the notes that get a cell, with their formulas. Notes not
    // listed get no cell at all, which differs from one holding an empty string.
    const std::vector<std::vector<std::pair<int, std::string>>> states = {
        {},
        {{2, "\"two\""}},
        {{1, "\"\""}, {2, "\"\""}, {3, "\"\""}},
        {{1, "\"a\"\"b\""}, {2, "\"\""}, {3, "Width*2"}},
        {{1, "\"\""}, {3, "\"x\""}},
        {{1, "\"\"\"\"\"\""}, {2, "\"\""}, {3, "\"\""}},  // note 1 is two quote marks
    };
    std::vector<ShapeNode*> shapes = d.Pages()[0]->AllShapes();
    ASSERT_GE(shapes.size(), states.size());
    ShapeNode* instance = nullptr;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        // The first shape with a master is set aside without local cells, so that its notes can
        // come from the master alone.
        if (!instance && shapes[i]->Inherited()) {
            instance = shapes[i];  // inherits all three from its master below
            continue;
        }
        // The states are dealt out in turn: with six of them, index 0 and index 6 both get the
        // first one, so further shapes repeat the pattern.
        for (const auto& [note, formula] : states[i % states.size()]) {
            addNote(*shapes[i], note, formula);
        }
    }
    ASSERT_NE(instance, nullptr);
    // Inherited() gives read access only; the cast lets the test edit the master shape through the
    // model. Other shapes of the same master see these cells too, which is harmless because the
    // checks compare two ways of reading, not the table.
    ShapeNode& master = const_cast<ShapeNode&>(*instance->Inherited());
    addNote(master, 1, "\"\"");
    addNote(master, 2, "\"from the master\"");
    addNote(master, 3, "\"\"");
    // A local cell for note 3 hides the master's empty one, so the instance ends with notes 1 and
    // 2 inherited and note 3 its own.
    addNote(*instance, 3, "\"local\"");

    const ShapeNode* shape = nullptr;
    std::string scratch;
    // Captures shape by reference, so the loop has to point it at the shape in hand before each
    // read. All lookups share one scratch string, so the result of one should be used before the
    // next is made.
    const NoteCells::FormulaLookup formulaOf = [&](const std::string& cell) {
        return shape->FormulaView(cell, scratch);
    };
    int withCells = 0;
    for (ShapeNode* s : d.Pages()[0]->AllShapes()) {
        shape = s;
        const NoteCells::NoteState state = NoteCells::ReadNoteState(formulaOf);
        const std::shared_ptr<hostapi::IShape> object = doc->ShapeObject(*s);
        EXPECT_EQ(state.hasCells, NoteCells::HasNoteCells(*object)) << s->Name();
        withCells += state.hasCells ? 1 : 0;
        for (int n = 1; n <= NoteCells::kNoteCount; ++n) {
            EXPECT_EQ(state.HoldsText(n), NoteCells::NoteHoldsText(*object, n))
                << s->Name() << " note " << n;
            if (object->CellExists(NoteCells::CellName(n), 0)) {
                const std::optional<hostapi::FormulaView> view =
                    s->FormulaView(NoteCells::CellName(n), scratch);
                ASSERT_TRUE(view);
                // A quoted value comes as bare text and has to be quoted before it equals the
                // object's formula; other views already hold the formula as it stands, such as
                // Width*2.
                EXPECT_EQ(
                    view->quotedValue ? host::QuoteFormula(view->text) : std::string(view->text),
                    object->Cells(NoteCells::CellName(n))->Formula());
                EXPECT_EQ(NoteCells::ReadNoteFrom(formulaOf, n),
                          NoteCells::TextOf(object->Cells(NoteCells::CellName(n))->Formula()))
                    << s->Name() << " note " << n;
            } else {
                // A note without a cell gives no value at all, which a reader has to keep apart
                // from an empty note.
                EXPECT_EQ(NoteCells::ReadNoteFrom(formulaOf, n), std::nullopt);
            }
        }
    }
    // Without this the comparisons could pass because both ways of reading found no notes on any
    // shape.
    EXPECT_GE(withCells, 3);
    shape = instance;
    const NoteCells::NoteState inherited = NoteCells::ReadNoteState(formulaOf);
    EXPECT_TRUE(inherited.hasCells);
    // Note n is bit n - 1: note 2 (from the master) gives 0b010 and note 3 (local) gives 0b100.
    // Note 1 holds the empty string, so its bit stays clear although its cell exists.
    EXPECT_EQ(inherited.withText, 0b110);
}

// A text-valued cell keeps its text as element content, in one piece or in
// several; the value is the pieces joined.
TEST(Drawing, CellValueInSeveralPiecesIsJoined) {
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_string("<r><Cell N='A' U='STR'>one</Cell>"
                        "<Cell N='B' U='STR'>a&amp;<![CDATA[<b>]]>c</Cell>"
                        "<Cell N='C' U='STR'/></r>"));
    // Cell B parses into three children: the text a&, the CDATA section <b> and the text c.
    // Reading just the first would give "a&". Cell C has no child and gives the empty string.
    const std::pair<const char*, const char*> cases[] = {{"A", "one"}, {"B", "a&<b>c"}, {"C", ""}};
    for (const auto& [name, text] : cases) {
        host::CellData cell;
        cell.node = doc.child("r").find_child_by_attribute("Cell", "N", name);
        EXPECT_EQ(cell.Value(), text) << name;
    }
}

TEST(Drawing, UndoRedoAndRollback) {
    QTemporaryDir dir;
    auto d = Drawing::Open(CopyTestDrawing(dir, "aspose__Working-with-Text__FindReplaceText.vsdx"));
    ShapeNode& s = *d->Pages()[0]->Shapes().front();
    d->BeginStep("Save Note 1");
    d->AddNamedRow(s, "User", "JotNote1");
    d->SetFormula(s, "User.JotNote1", "\"one\"");
    // EndStep(true) keeps the step as one undo entry covering both the new row and its formula;
    // EndStep(false), used below, rolls the step back.
    d->EndStep(true);
    d->BeginStep("Save Note 1");
    d->SetFormula(s, "User.JotNote1", "\"two\"");
    d->EndStep(true);
    // Two steps of the same name in a row stay two entries; they are not merged.
    EXPECT_EQ(d->UndoNames(), (std::vector<std::string>{"Save Note 1", "Save Note 1"}));

    d->BeginStep("Dropped");
    d->SetFormula(s, "User.JotNote1", "\"three\"");
    d->AddNamedRow(s, "User", "Extra");
    d->EndStep(false);
    // Dropping the step restores the old formula, removes the added row and leaves the undo list
    // at its former length, so nothing of it can be undone later.
    EXPECT_EQ(s.Formula("User.JotNote1"), "\"two\"");
    EXPECT_FALSE(s.FindCell("User.Extra"));
    EXPECT_EQ(d->UndoNames().size(), 2u);

    d->Undo();
    EXPECT_EQ(s.Formula("User.JotNote1"), "\"one\"");
    d->Undo();
    EXPECT_FALSE(s.FindCell("User.JotNote1"));
    // The User section itself may stay behind empty after the undo; what must be gone is its row.
    EXPECT_FALSE(s.Section("User", -1, true) && s.Section("User", -1, true).child("Row"));
    // With both steps taken back the drawing is at the state it was opened in, and so no longer
    // counts as modified; redo makes it modified again.
    EXPECT_FALSE(d->Modified());
    d->Redo();
    d->Redo();
    EXPECT_EQ(s.Formula("User.JotNote1"), "\"two\"");
    EXPECT_TRUE(d->Modified());
    EXPECT_FALSE(d->CanRedo());

    // What the DOM holds for undo is never written.
    const std::string out = dir.path().toStdString() + "/out.vsdx";
    d->Save(out);
    for (const auto& [name, bytes] : Entries(out)) {
        EXPECT_EQ(bytes.find("jotlet.removed"), std::string::npos) << name;
    }
}

TEST(Drawing, DeletePasteDuplicateAndUndo) {
    QTemporaryDir dir;
    auto d = Drawing::Open(CopyTestDrawing(dir, "pyvsdx__test4_connectors.vsdx"));
    host::Page& page = *d->Pages()[0];
    const auto count = page.ShapeCount();
    ShapeNode* first = page.Shapes().front();
    const std::string clip = d->CopyShapes({first});
    auto pasted = d->PasteShapes(page, clip, 1, 0);
    ASSERT_EQ(pasted.size(), 1u);
    // Pasted shapes get new IDs, so both shapes can be found on the page at once.
    EXPECT_GT(pasted[0]->Id(), first->Id());
    EXPECT_EQ(pasted[0]->Type(), first->Type());
    // The growth is not fixed at one because ShapeCount also counts shapes inside groups, and a
    // pasted group would bring its members along.
    EXPECT_GT(page.ShapeCount(), count);
    EXPECT_EQ(page.FindShape(pasted[0]->Id()), pasted[0]);

    d->DeleteShapes({first});
    EXPECT_TRUE(first->IsDeleted());
    EXPECT_EQ(page.FindShape(first->Id()), nullptr);
    // UndoNames lists the newest step first: the delete came after the paste and stands at the
    // front.
    EXPECT_EQ(d->UndoNames().front(), "Delete");
    d->Undo();
    EXPECT_FALSE(first->IsDeleted());
    EXPECT_EQ(page.FindShape(first->Id()), first);
    d->Undo();
    // The pointer is still used after the shape has left the page: a removed shape's node stays
    // alive for undo and reports itself as deleted.
    EXPECT_TRUE(pasted[0]->IsDeleted());
    EXPECT_EQ(page.ShapeCount(), count);
}

// Bad input: a clear error naming the file and the problem, nothing written.
TEST(Drawing, BadInputsGiveClearErrors) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string good = Slurp(DataDir() + "/pyvsdx__test1.vsdx");
    auto goodEntries = Entries(DataDir() + "/pyvsdx__test1.vsdx");
    // Both helpers work on a copy of the good entries, so each broken package differs from a valid
    // one in a single part.
    auto without = [&](const std::string& part) {
        auto e = goodEntries;
        std::erase_if(e, [&](const auto& p) { return p.first == part; });
        return e;
    };
    auto replaced = [&](const std::string& part, const std::string& bytes) {
        auto e = goodEntries;
        for (auto& p : e) {
            if (p.first == part) {
                p.second = bytes;
            }
        }
        return e;
    };
    // Pairs a file with a piece of text that its error message has to contain.
    struct Case {
        std::string file;
        std::string problem;
    };
    std::vector<Case> cases;
    auto add = [&](const std::string& name, const std::string& bytes, const std::string& problem) {
        Spit(base + "/" + name, bytes);
        cases.push_back({base + "/" + name, problem});
    };
    auto addZip = [&](const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& e,
                      const std::string& problem) {
        MakeZip(base + "/" + name, e);
        cases.push_back({base + "/" + name, problem});
    };
    add("text.vsdx", "just some text\n", "not a ZIP package");
    add("empty.vsdx", "", "empty");
    // A ZIP archive has its directory at the end, so half a file still begins like an archive but
    // has lost its list of entries.
    add("truncated.vsdx", good.substr(0, good.size() / 2), "damaged ZIP");
    add("binary.vsdx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
        ".vsd drawing; this format is not supported yet");
    add("xml.vsdx", "<?xml version='1.0'?>\n<VisioDocument xmlns='x'></VisioDocument>",
        ".vdx drawing; this format is not supported yet");
    addZip("nodoc.vsdx", without("visio/document.xml"), "visio/document.xml' is missing");
    addZip("nopages.vsdx", without("visio/pages/page1.xml"), "missing");
    addZip("notvisio.vsdx",
           {{"[Content_Types].xml", "<Types/>"}, {"_rels/.rels", "<Relationships/>"}},
           "no drawing part");
    addZip("badxml.vsdx", replaced("visio/pages/page1.xml", "<PageContents><Shapes><Shape"),
           "visio/pages/page1.xml' is not well-formed XML");
    {
        std::string corrupt = good;
        // Flip bytes inside the deflated data of an entry: the CRC no longer matches.
        const std::size_t at = corrupt.find("visio/pages/page1.xml");
        ASSERT_NE(at, std::string::npos);
        // The name has 21 characters, so at + 40 lies 19 bytes past its end, which leaves room for
        // a short extra field; 40 bytes from there on are inverted.
        for (std::size_t i = at + 40; i < at + 80; ++i) {
            corrupt[i] = static_cast<char>(~corrupt[i]);
        }
        add("crc.vsdx", corrupt, "damaged ZIP");
    }
    // Data that reads as well-formed but is not what was written: only the
    // CRC tells. A stored page with one digit changed, and a deflated page
    // whose CRC (in both of its headers) is another.
    for (const bool stored : {true, false}) {
        const std::string name = stored ? "stored-changed.vsdx" : "crc-field.vsdx";
        // The method map makes page1.xml a stored entry in the first round, so its text stands
        // readable in the archive; with an empty map it is deflated.
        MakeZip(base + "/" + name, goodEntries,
                stored
                    ? std::map<std::string, std::int32_t>{{"visio/pages/page1.xml", ZIP_CM_STORE}}
                    : std::map<std::string, std::int32_t>{});
        std::string zip = Slurp(base + "/" + name);
        const std::string page = "visio/pages/page1.xml";
        // The page's name occurs in its local header and again in the directory, so the loop
        // visits each place and tells them apart by the signature in front.
        for (std::size_t at = zip.find(page); at != std::string::npos;
             at = zip.find(page, at + 1)) {
            // The fixed part of a local header is 30 bytes and the name follows it, so the
            // signature PK 03 04 stands 30 bytes before the name.
            if (stored && at >= 30 && zip.compare(at - 30, 4, "PK\x03\x04") == 0) {
                const std::size_t text = zip.find("<Shape ", at);
                ASSERT_NE(text, std::string::npos);
                // "<Shape ID='" is 11 characters long, so offset 11 is the first digit of the ID.
                // Replacing one character keeps all sizes and offsets right.
                zip[text + 11] = '7';  // <Shape ID='7': still well-formed XML
            }
            if (!stored && at >= 30 && zip.compare(at - 30, 4, "PK\x03\x04") == 0) {
                // The CRC field starts 14 bytes into the local header; inverting its first byte is
                // enough to make it wrong.
                zip[at - 30 + 14] = static_cast<char>(~zip[at - 30 + 14]);
            }
            // A directory record has 46 fixed bytes before the name, and its CRC field starts at
            // byte 16. Both copies get the same change, so the headers still agree with each other
            // and just the data contradicts them.
            if (!stored && at >= 46 && zip.compare(at - 46, 4, "PK\x01\x02") == 0) {
                zip[at - 46 + 16] = static_cast<char>(~zip[at - 46 + 16]);
            }
        }
        add(name, zip, "damaged ZIP");
    }
    for (const Case& c : cases) {
        // The bytes are taken before the attempt and compared after it, since a refused open must
        // not touch the file.
        const std::string before = Slurp(c.file);
        try {
            Drawing::Open(c.file);
            // ADD_FAILURE records the failure and goes on, so one wrongly accepted file does not
            // hide the results of the others.
            ADD_FAILURE() << c.file << " opened";
        } catch (const base::RuntimeError& e) {
            // The host's errors carry negative numbers; the description has to name both the file
            // and the problem.
            EXPECT_LT(e.Number(), 0);
            EXPECT_NE(e.Description().find(c.file), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find(c.problem), std::string::npos) << e.Description();
        }
        EXPECT_EQ(Slurp(c.file), before);
    }
}

TEST(Drawing, EntryInflatingPastTheBoundIsRefused) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/bomb.vsdx";
    auto e = Entries(DataDir() + "/pyvsdx__test1.vsdx");
    for (auto& p : e) {
        if (p.first == "visio/pages/page1.xml") {
            // Four megabytes of spaces before the closing tag leave the XML well-formed and
            // compress to very little, so the archive stays small while the entry passes the 1 MB
            // bound set below.
            p.second.insert(p.second.rfind("</PageContents>"), std::string(4 << 20, ' '));
        }
    }
    MakeZip(path, e);
    host::PackageLimits limits;
    limits.maxEntryBytes = 1 << 20;
    try {
        Drawing::Open(path, {}, limits);
        ADD_FAILURE() << "opened";
    } catch (const base::RuntimeError& ex) {
        EXPECT_NE(ex.Description().find("more than this program accepts"), std::string::npos)
            << ex.Description();
    }
    // The same file opens under the default limits, which shows that the bound caused the refusal
    // and not the content.
    EXPECT_NO_THROW(Drawing::Open(path));
}

// A drawing file larger than the bound on files is refused before it is
// read, naming the bound; one of its size opens. CheckFile refuses it as
// Open does, and a pipe or a folder at once.
TEST(Drawing, FileLargerThanTheBoundIsRefused) {
    const std::string path = DataDir() + "/pyvsdx__test1.vsdx";
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
    host::PackageLimits limits;
    // One byte below the file's size is refused, and exactly the size is accepted further down:
    // the bound itself is still allowed.
    limits.maxFileBytes = size - 1;
    for (const bool check : {false, true}) {
        try {
            // Both branches of the conditional need the same type; the cast drops the package that
            // Open returns, to match CheckFile.
            check ? host::Package::CheckFile(path, limits)
                  : (void)host::Package::Open(path, limits);
            ADD_FAILURE() << "accepted";
        } catch (const base::RuntimeError& ex) {
            EXPECT_NE(ex.Description().find("more than this program reads as a drawing"),
                      std::string::npos)
                << ex.Description();
        }
    }
    limits.maxFileBytes = size;
    EXPECT_NO_THROW(host::Package::Open(path, limits));
    EXPECT_NO_THROW(host::Package::CheckFile(path, limits));

    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/pipe.vsdx";
    // Opening a pipe for reading normally blocks until a writer appears, so a check that simply
    // opened it would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& special : {fifo, dir.path().toStdString()}) {
        EXPECT_THROW(host::Package::CheckFile(special), base::RuntimeError) << special;
    }
}

// XML that needs more memory than the bound is refused when the parser
// reaches it, with a message that says so; the bound is the whole drawing's,
// and an open that was refused once stays refused.
TEST(Drawing, XmlNeedingMoreMemoryThanTheBoundIsRefused) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tiny-elements.vsdx";
    auto e = Entries(DataDir() + "/pyvsdx__test1.vsdx");
    std::string tiny;
    for (int i = 0; i < 200000; ++i) {
        tiny += "<a/>";
    }
    for (auto& p : e) {
        if (p.first == "visio/pages/page1.xml") {
            // 0.8 MB of text, over 8 MB of parsed nodes.
            p.second.insert(p.second.rfind("</PageContents>"), tiny);
        }
    }
    MakeZip(path, e);
    host::PackageLimits limits;
    limits.maxXmlBytes = 4 << 20;
    // Opening the package succeeds even under the small bound: the memory limit takes effect when
    // a part is parsed, in Xml() below.
    auto package = host::Package::Open(path, limits);
    // The second round asks for the same part again: the refusal must be repeated with the same
    // figures, not replaced by a half-parsed document or another error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            package->Xml("visio/pages/page1.xml");
            ADD_FAILURE() << "parsed";
        } catch (const base::RuntimeError& ex) {
            // The refusal names the limit, the part and the figures it reached.
            const std::string& why = ex.Description();
            // The 4 MB is the bound set above, and the part's roughly 0.8 MB of text is reported
            // as 1 MB.
            EXPECT_NE(why.find("gives them on this machine (4 MB; JOTLET_MEMORY_LIMIT sets it): "
                               "the part 'visio/pages/page1.xml' (1 MB of XML)"),
                      std::string::npos)
                << why;
            // The message must give the memory really reached when parsing stopped, so a figure of
            // zero would mean it was never counted.
            EXPECT_EQ(why.find("taken 0 MB"), std::string::npos) << why;
        }
    }
    // Opening the drawing parses its pages, so it meets the same bound, while the default limits
    // let the same file through.
    EXPECT_THROW(Drawing::Open(path, {}, limits), base::RuntimeError);
    EXPECT_NO_THROW(Drawing::Open(path));
    // The other parts are still read within what is left.
    EXPECT_NO_THROW(package->Xml("visio/document.xml"));
}

// Pages are inflated side by side, but the limit on everything a drawing
// inflates still counts them all: a drawing whose pages together pass it is
// refused, whichever page passes it.
TEST(Drawing, PagesInflatedSideBySideStillCountAgainstTheTotalLimit) {
    const std::string path = DataDir() + "/pyvsdx__test1.vsdx";
    std::uint64_t pages = 0;
    std::uint64_t all = 0;
    for (const auto& [name, bytes] : Entries(path)) {
        // Adds up the inflated sizes: one sum for the whole package and one for the page parts
        // alone.
        all += bytes.size();
        pages += IsPagePart(name) ? bytes.size() : 0;
    }
    ASSERT_GT(pages, 0u);
    host::PackageLimits limits;
    limits.maxTotalBytes = pages - 1;  // every page must be inflated: the last cannot be
    try {
        Drawing::Open(path, {}, limits);
        ADD_FAILURE() << "opened";
    } catch (const base::RuntimeError& ex) {
        EXPECT_NE(ex.Description().find("more than this program accepts"), std::string::npos)
            << ex.Description();
    }
    // A limit of exactly the whole content is enough, so no entry may be counted twice even though
    // several are inflated at once.
    limits.maxTotalBytes = all;
    const auto drawing = Drawing::Open(path, {}, limits);
    EXPECT_EQ(drawing->Pages().size(), 3u);
}

// A failed save leaves the old file as it was and no temporary file behind.
// A saved package keeps each entry's name, compression method and time and
// passes another program's ZIP check: with a stored entry, a name outside
// ASCII, and an entry in a method only the ZIP library writes.
TEST(Drawing, SavedPackageKeepsEntryFormsAndPassesAnotherZipCheck) {
    struct Case {
        const char* name;
        std::map<std::string, std::int32_t> methods;
    };
    const std::string extra = "docProps/caf\xC3\xA9.bin";
    const Case cases[] = {
        {"plain", {}},
        {"stored", {{"docProps/app.xml", ZIP_CM_STORE}, {extra, ZIP_CM_STORE}}},
        {"bzip2", {{extra, ZIP_CM_BZIP2}}},
    };
    struct Form {
        std::string name;
        std::int32_t method;
        time_t mtime;
    };
    // Reads the entries' forms straight from the ZIP library, independently of the host. The names
    // are copied into strings because the library's pointers end with the archive.
    auto forms = [](const std::string& path) {
        std::vector<Form> out;
        int err = 0;
        zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
        for (zip_int64_t i = 0; za && i < zip_get_num_entries(za, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
            out.push_back({st.name, st.comp_method, st.mtime});
        }
        if (za) {
            // Closes the archive without writing, as it was opened just for reading.
            zip_discard(za);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/" + c.name + ".vsdx";
        auto entries = Entries(DataDir() + "/pyvsdx__test1.vsdx");
        // The extra entry is one the drawing itself has no use for, so the save has to carry it
        // over untouched. It is added last, which is why back() finds it below.
        entries.emplace_back(extra, std::string(5000, 'x') + "end");
        MakeZip(path, entries, c.methods);
        const auto before = forms(path);
        // Makes sure the archive really was built with the wanted method; otherwise comparing
        // before and after would prove little.
        ASSERT_EQ(before.back().method,
                  c.methods.count(extra) ? c.methods.at(extra) : ZIP_CM_DEFLATE);
        {
            auto app = host::HostApplication::Create();
            auto doc = app->Open(path);
            ShapeNode* s = doc->Model().Pages().front()->AllShapes().front();
            NoteCells::WriteNote(*doc->ShapeObject(*s), 1, "saved \xE2\x82\xAC");
            doc->Save();
        }
        const auto after = forms(path);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].mtime, before[i].mtime) << after[i].name;
            // Page parts are left out of the method check because the note makes the host write a
            // page afresh; their names and times are still compared above.
            if (!IsPagePart(after[i].name)) {
                EXPECT_EQ(after[i].method, before[i].method) << after[i].name;
            }
        }
        EXPECT_EQ(Entries(path).back(), entries.back());
        QProcess unzip;
        // The options test each entry against its CRC without unpacking to disk, and quietly. The
        // test needs the unzip program to be installed.
        unzip.start("unzip", {"-tq", QString::fromStdString(path)});
        ASSERT_TRUE(unzip.waitForFinished(60000)) << "unzip did not run";
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
        auto app = host::HostApplication::Create();
        auto doc = app->Open(path);
        ShapeNode* s = doc->Model().Pages().front()->AllShapes().front();
        EXPECT_EQ(ReadNote(*doc->ShapeObject(*s), 1), "saved \xE2\x82\xAC");
    }
}

namespace {

// One entry of a ZIP archive written by hand, stored, with what the ZIP
// library leaves out or rewrites: flag bits, extra fields in the local header
// and in the directory, attributes, a comment, a data descriptor.
struct HandEntry {
    // The local and the directory extra fields are kept apart because a ZIP archive may hold
    // different ones for the same entry; in flags, bit 0x0008 asks HandZip for a data descriptor.
    std::string name;
    std::string data;
    std::uint16_t flags = 0;
    std::string localExtra;
    std::string centralExtra;
    std::string comment;
    std::uint16_t internal = 0;
    std::uint32_t external = 0;
};

void Le(std::string& out, std::uint32_t value, int bytes) {
    // Writes the lowest byte first, as ZIP fields are stored: 0x04034b50 in 4 bytes gives 50 4B 03
    // 04, which reads as PK 03 04. Bits beyond the given width are dropped.
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A ZIP archive of `entries` (stored) with `comment` as its own comment.
// `records` gets each entry's local bytes (header, data, descriptor) and
// its directory record with the offset field zeroed.
std::string HandZip(const std::vector<HandEntry>& entries, const std::string& comment,
                    std::vector<std::pair<std::string, std::string>>* records = nullptr) {
    std::string out;
    std::string directory;
    for (const HandEntry& e : entries) {
        const auto crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const auto size = static_cast<std::uint32_t>(e.data.size());
        // With this flag bit the local header has zeros for CRC and sizes, and the real values
        // follow the data. The directory record holds the real values in both cases.
        const bool descriptor = (e.flags & 0x0008) != 0;
        // The position where this entry's local header begins, which its directory record has to
        // point to.
        const std::size_t offset = out.size();
        Le(out, 0x04034b50, 4);
        Le(out, 20, 2);
        Le(out, e.flags, 2);
        Le(out, 0, 2);       // stored
        // The hour sits in the bits from 11 up, so 12 << 11 gives 0x6000, with minutes and seconds
        // zero.
        Le(out, 0x6000, 2);  // 12:00
        Le(out, 0x5A2F, 2);  // 2025-01-15
        Le(out, descriptor ? 0 : crc, 4);
        Le(out, descriptor ? 0 : size, 4);
        Le(out, descriptor ? 0 : size, 4);
        Le(out, static_cast<std::uint32_t>(e.name.size()), 2);
        Le(out, static_cast<std::uint32_t>(e.localExtra.size()), 2);
        out += e.name + e.localExtra + e.data;
        if (descriptor) {
            // The descriptor is 16 bytes: signature, CRC and the size twice, since stored data has
            // equal packed and unpacked sizes. Records() below counts on this length.
            Le(out, 0x08074b50, 4);
            Le(out, crc, 4);
            Le(out, size, 4);
            Le(out, size, 4);
        }
        std::string record;
        Le(record, 0x02014b50, 4);
        Le(record, 0x031E, 2);  // made by: Unix, 3.0
        Le(record, 20, 2);
        Le(record, e.flags, 2);
        Le(record, 0, 2);
        Le(record, 0x6000, 2);
        Le(record, 0x5A2F, 2);
        Le(record, crc, 4);
        Le(record, size, 4);
        Le(record, size, 4);
        Le(record, static_cast<std::uint32_t>(e.name.size()), 2);
        Le(record, static_cast<std::uint32_t>(e.centralExtra.size()), 2);
        Le(record, static_cast<std::uint32_t>(e.comment.size()), 2);
        Le(record, 0, 2);
        Le(record, e.internal, 2);
        Le(record, e.external, 4);
        Le(record, 0, 4);  // offset: set below
        record += e.name + e.centralExtra + e.comment;
        // Taken while the offset field is still zero, so a record can be compared even when the
        // entry lies elsewhere in the saved archive.
        if (records) {
            records->emplace_back(out.substr(offset), record);
        }
        // The offset field starts at byte 42 of the record and is filled lowest byte first.
        for (int i = 0; i < 4; ++i) {
            record[42 + static_cast<std::size_t>(i)] =
                static_cast<char>((offset >> (8 * i)) & 0xFF);
        }
        directory += record;
    }
    // The directory starts right after the last entry; the end record has to name this position
    // and the directory's length.
    const std::size_t at = out.size();
    out += directory;
    Le(out, 0x06054b50, 4);
    Le(out, 0, 4);
    // The count is written twice: the entries on this disk and the entries in all, which are equal
    // in an archive of one piece.
    Le(out, static_cast<std::uint32_t>(entries.size()), 2);
    Le(out, static_cast<std::uint32_t>(entries.size()), 2);
    Le(out, static_cast<std::uint32_t>(directory.size()), 4);
    Le(out, static_cast<std::uint32_t>(at), 4);
    Le(out, static_cast<std::uint32_t>(comment.size()), 2);
    return out + comment;
}

// The local bytes (header, data, descriptor) and the directory record (its
// offset zeroed) of each entry of the ZIP archive `zip`, read by hand.
std::map<std::string, std::pair<std::string, std::string>> Records(const std::string& zip) {
    auto le = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        // Goes from the highest byte down, the reverse of Le: the bytes 50 4B give 0x4B50. The
        // cast to unsigned char keeps bytes above 0x7F from being sign-extended.
        for (int i = bytes - 1; i >= 0; --i) {
            v = (v << 8) | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(i)]);
        }
        return std::size_t{v};
    };
    std::map<std::string, std::pair<std::string, std::string>> out;
    // The end record stands behind the directory, so the search runs from the back; this holds as
    // long as the archive comment does not contain the signature itself.
    const std::size_t end = zip.rfind("PK\x05\x06");
    // In the end record the directory's position is at byte 16 and the number of entries at byte
    // 10.
    std::size_t at = le(end + 16, 4);
    for (std::size_t i = 0; i < le(end + 10, 2); ++i) {
        // A record is 46 fixed bytes followed by name, extra field and comment, whose lengths
        // stand at bytes 28, 30 and 32.
        const std::size_t length = 46 + le(at + 28, 2) + le(at + 30, 2) + le(at + 32, 2);
        std::string record = zip.substr(at, length);
        const std::string name = record.substr(46, le(at + 28, 2));
        const std::size_t local = le(at + 42, 4);
        // The name and extra lengths come from the local header, whose extra field may differ from
        // the directory's. The data size comes from the directory, because the local one is zero
        // when a descriptor follows.
        std::size_t localLength = 30 + le(local + 26, 2) + le(local + 28, 2) + le(at + 20, 4);
        if (le(at + 8, 2) & 0x0008) {
            localLength += 16;
        }
        // Clears the offset so that the record compares with the one HandZip noted before it
        // filled that field in.
        record.replace(42, 4, 4, '\0');
        // Keyed by name, so two entries of the same name would leave one; the caller compares the
        // number of records for that reason.
        out[name] = {zip.substr(local, localLength), record};
        at += length;
    }
    return out;
}

}  // namespace

// An untouched entry is saved as the same bytes: its flag bits, its local
// and directory extra fields (a zero-filled padding field among them), its
// attributes and comment, its data descriptor; the archive keeps its comment.
TEST(Drawing, SavedPackageKeepsUntouchedEntriesByteForByte) {
    std::vector<HandEntry> entries;
    for (auto& [name, data] : Entries(DataDir() + "/pyvsdx__test1.vsdx")) {
        entries.push_back({name, data, 0, "", "", "", 0, 0});
    }
    std::string padding;
    Le(padding, 0xD935, 2);  // an alignment padding field: zeros
    // An extra field is an ID, the length of its data, then the data: here 6 bytes, all zero.
    Le(padding, 6, 2);
    padding.append(6, '\0');
    std::string stamp;
    Le(stamp, 0x5455, 2);  // an extended timestamp
    // The length 5 covers one flag byte and a time of four bytes.
    Le(stamp, 5, 2);
    stamp += '\x01';
    Le(stamp, 1736942400, 4);
    // These flags leave bit 0x0008 clear, so no descriptor follows, and the local extra field is
    // longer than the directory's. The file mode is shifted by 16 because Unix permissions sit in
    // the upper half of the external attributes.
    entries.push_back({"docProps/thumbnail.bin", std::string(3000, 'q'), 0x0806, stamp + padding,
                       stamp, "the thumbnail", 1, 0100644u << 16});
    // Bit 0x0008 is set here, so the CRC and sizes stand behind the data, and a save that copies
    // the entry has to take those 16 bytes along.
    entries.push_back({"docProps/later.bin", "written in one pass", 0x0008, padding, "", "", 0, 0});
    const std::string comment = "archive comment";
    std::vector<std::pair<std::string, std::string>> made;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/hand.vsdx";
    Spit(path, HandZip(entries, comment, &made));
    {
        auto app = host::HostApplication::Create();
        auto doc = app->Open(path);
        ShapeNode* s = doc->Model().Pages().front()->AllShapes().front();
        // Changes the first page, so the save has one part to write afresh among many to carry
        // over.
        NoteCells::WriteNote(*doc->ShapeObject(*s), 1, "changed");
        doc->Save();
    }
    const std::string saved = Slurp(path);
    const auto records = Records(saved);
    ASSERT_EQ(records.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        // Looked up by name, so an entry that was dropped or renamed is reported here and does not
        // make at() throw.
        ASSERT_EQ(records.count(entries[i].name), 1u);
        const auto& [local, central] = records.at(entries[i].name);
        if (entries[i].name == "visio/pages/page1.xml") {
            EXPECT_NE(local, made[i].first);  // the page changed: written afresh
        } else {
            // The local part covers header, data and descriptor. The directory record is compared
            // with its offset zeroed, because a page of another length shifts the entries behind
            // it.
            EXPECT_EQ(local, made[i].first);
            EXPECT_EQ(central, made[i].second);
        }
    }
    EXPECT_EQ(saved.substr(saved.size() - comment.size()), comment);
    EXPECT_EQ(Entries(path).back(), std::make_pair(entries.back().name, entries.back().data));
    QProcess unzip;
    unzip.start("unzip", {"-tq", QString::fromStdString(path)});
    ASSERT_TRUE(unzip.waitForFinished(60000)) << "unzip did not run";
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    auto app = host::HostApplication::Create();
    auto doc = app->Open(path);
    ShapeNode* s = doc->Model().Pages().front()->AllShapes().front();
    EXPECT_EQ(ReadNote(*doc->ShapeObject(*s), 1), "changed");
}

TEST(Drawing, FailedSaveLeavesTheOldFile) {
    QTemporaryDir dir;
    const std::string path = CopyTestDrawing(dir, "pyvsdx__test1.vsdx");
    const std::string before = Slurp(path);
    auto d = Drawing::Open(path);
    ShapeNode& s = *d->Pages()[0]->Shapes().front();
    // Gives the drawing a change to save, which the last line looks for on disk.
    d->AddNamedRow(s, "User", "JotNote1");
    const std::string blocker = dir.path().toStdString() + "/target.vsdx";
    std::filesystem::create_directory(blocker);
    // The folder at the target path is not empty, so the finished file cannot take its place; the
    // second attempt fails earlier, as its folder does not exist.
    std::filesystem::create_directory(blocker + "/keep");
    EXPECT_THROW(d->Save(blocker), base::RuntimeError);
    EXPECT_THROW(d->Save(dir.path().toStdString() + "/no/such/dir/x.vsdx"), base::RuntimeError);
    EXPECT_EQ(Slurp(path), before);
    std::size_t files = 0;
    // Counts what is left beside the drawing: a temporary file not cleaned up by either failed
    // save would raise the number.
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(dir.path().toStdString())) {
        ++files;
    }
    EXPECT_EQ(files, 2u);  // the drawing and the blocking folder
    // The failures must not have spoiled the drawing in memory: the same object still saves, and
    // the new row is in the file.
    d->Save(path);
    EXPECT_TRUE(Drawing::Open(path)->Pages()[0]->Shapes().front()->FindCell("User.JotNote1"));
}

// Text a drawing cannot hold is refused before anything is written.
TEST(Drawing, ControlCharactersAreRefused) {
    QTemporaryDir dir;
    auto d = Drawing::Open(CopyTestDrawing(dir, "pyvsdx__test1.vsdx"));
    ShapeNode& s = *d->Pages()[0]->Shapes().front();
    d->AddNamedRow(s, "User", "Row");
    // The text is split because a hex escape takes in as many hex digits as follow: written in one
    // piece, \x01b would be one character.
    EXPECT_THROW(d->SetFormula(s, "User.Row", std::string("\"a\x01") + "b\""), base::RuntimeError);
    // C3 begins a two-byte UTF-8 sequence and the parenthesis cannot continue it, so the text is
    // malformed without containing a control character.
    EXPECT_THROW(d->SetFormula(s, "User.Row", "\"\xC3(\""), base::RuntimeError);
    // The cell still has the 0 a new row starts with: both refusals came before the formula was
    // touched.
    EXPECT_EQ(s.Formula("User.Row"), "0");
}
