/*
 * Checks how notes are kept in the cells of a drawing's shapes, mostly by saving from a rich text
 * editor and loading into another one. SaveNoteToShape goes through a selection, creates the note
 * cells a shape lacks and makes one undo step per shape; LoadNoteFromShape reads one note back
 * only when all three cells exist. The ShapeNotes fixture opens the drawing afresh for each test
 * and captures message boxes, through which both calls report failures instead of throwing. The
 * last tests go below that layer to NoteCells itself, where text is turned into quoted cell
 * formulas and back.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HostDrawing.h"
#include "QtTestApp.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "notes/cells/NoteCells.h"
#include "notes/modGeneral.h"
#include "platform/editor/RichTextBox.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "support/modGlobalConstants.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A small real flowchart (five shapes, masters with user-defined rows of
// their own), opened through the host from a private copy.
class ShapeNotes : public ::testing::Test {
  protected:
    void SetUp() override {
        Open();
        // No test here loads the global strings, so the title that a reported failure shows is set
        // by hand; AFailingShapeIsReportedAndEndsTheSave compares the box title with it.
        modGlobalConstants::g_sAppTitle = QStringLiteral("Jotlet");
    }

    // Replaces the document and its window together, since later selections, undo checks and shape
    // lookups must refer to the same document. Shape pointers taken before a second call belong to
    // the earlier document.
    void Open() {
        m_doc = &m_drawing.Reopen();
        m_window = m_doc->DrawingWindow();
    }

    // The top-level shapes of the first page, in drawing order.
    std::vector<host::ShapeNode*> PageShapes() const {
        return m_doc->Model().Pages().front()->Shapes();
    }
    host::ShapeNode* ShapeById(std::int32_t id) const {
        return m_doc->Model().Pages().front()->FindShape(id);
    }
    std::shared_ptr<hostapi::IShape> ShapeObject(host::ShapeNode* node) const {
        return m_doc->ShapeObject(*node);
    }
    std::shared_ptr<hostapi::ISelection> Select(const std::vector<host::ShapeNode*>& shapes) {
        m_window->Select(shapes);
        return m_window->Selection();
    }
    // The note's value as the drawing stores it; "(missing)" without the cell.
    std::string Note(host::ShapeNode* node, int note) const {
        // The cell is looked up first so that a missing cell differs from an empty note. The
        // result is the formula, not the text: an empty note reads as two quote characters, and
        // the note two reads as "two" with its quotes.
        const std::string name = NoteCells::CellName(note);
        const auto cell = node->FindCell(name);
        return cell ? node->Formula(name) : std::string("(missing)");
    }
    std::size_t StepsNamed(const std::string& name) const {
        const std::vector<std::string> names = m_doc->Model().UndoNames();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }

    testcommon::HostDrawing m_drawing{"aspose__Working-with-User-defined-Cells__Drawing1.vsdx"};
    host::HostDocument* m_doc = nullptr;
    std::shared_ptr<host::HostWindow> m_window;
    // Declared before m_override, which refers to it: members are destroyed in reverse order, so
    // the override ends while the box service is still alive.
    platform::ScriptedMessageBoxService m_boxes;
    platform::ScopedMessageBoxOverride m_override{m_boxes};
};

// A note with character formats, quotes, line breaks, CJK, Cyrillic, emoji
// and a picture.
void FillRichNote(platform::RichTextBox& editor) {
    editor.SetText(
        U("Title \"quoted\" and \"\"doubled\"\"\nline two \xE4\xB8\xAD\xE6\x96\x87 "
          "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 "
          "\xF0\x9F\x98\x80\nend "));
    // Positions count from 0: the first five characters are Title, and the eight from position 6
    // are the word quoted with both of its quote marks. The test that reopens the drawing selects
    // the same ranges to check the formats.
    editor.SetSelStart(0);
    editor.SetSelLength(5);
    editor.SetSelBold(true);
    editor.SetSelStart(6);
    editor.SetSelLength(8);
    editor.SetSelItalic(true);
    editor.SetSelColor(QColor(200, 0, 0));
    editor.SetSelStart(editor.TextLength());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 240));
    editor.InsertImage(picture);
}

TEST_F(ShapeNotes, RichNoteSavedIntoThreeShapesSurvivesSaveAndReopen) {
    platform::RichTextBox editor;
    FillRichNote(editor);
    const std::string rtf = editor.TextRTF();
    const QString text = editor.Text();
    // U+FFFC stands in the plain text for the picture; without it the comparisons after reopening
    // would not cover a picture at all.
    ASSERT_TRUE(text.contains(QChar(0xFFFC)));

    const std::vector<host::ShapeNode*> shapes = PageShapes();
    ASSERT_GE(shapes.size(), 3u);
    const std::vector<host::ShapeNode*> chosen(shapes.begin(), shapes.begin() + 3);
    // The last two arguments are the note number and the format: 0 stores the RTF, 1 stores plain
    // text. Here note 2 of each of the three shapes gets the same RTF.
    EXPECT_TRUE(modGeneral::SaveNoteToShape(Select(chosen).get(), &editor, 2, 0));
    EXPECT_TRUE(m_boxes.Shown().empty());

    // The cells each shape needed are created in the same step as its note.
    EXPECT_EQ(m_doc->Model().UndoNames(), std::vector<std::string>(3, "Save Note 2"));
    EXPECT_FALSE(m_doc->Model().InStep());

    // Each shape's write is its own step: undoing one gives that shape back
    // as it was (no note cells at all) and leaves the others.
    m_doc->Undo();
    for (int note = 1; note <= 3; ++note) {
        EXPECT_EQ(Note(chosen[2], note), "(missing)") << note;
    }
    EXPECT_NE(Note(chosen[1], 2), "\"\"");
    // The third shape's note must be back before the file is saved, as the loop after reopening
    // expects it in all three shapes.
    m_doc->Redo();

    std::vector<std::int32_t> ids;
    for (host::ShapeNode* node : chosen) {
        ids.push_back(node->Id());
    }
    m_doc->Save();
    Open();

    for (std::int32_t id : ids) {
        host::ShapeNode* node = ShapeById(id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Note(node, 1), "\"\"");
        EXPECT_EQ(Note(node, 3), "\"\"");

        platform::RichTextBox loaded;
        modGeneral::LoadNoteFromShape(ShapeObject(node).get(), &loaded, 2);
        EXPECT_EQ(loaded.TextRTF(), rtf) << "shape " << id;
        EXPECT_EQ(loaded.Text(), text) << "shape " << id;
        loaded.SetSelStart(0);
        loaded.SetSelLength(5);
        EXPECT_EQ(loaded.SelBold(), std::optional<bool>(true));
        loaded.SetSelStart(6);
        loaded.SetSelLength(8);
        EXPECT_EQ(loaded.SelItalic(), std::optional<bool>(true));
        EXPECT_EQ(loaded.SelColor(), std::optional<QColor>(QColor(200, 0, 0)));
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ShapeNotes, PlainTextNoteIsStoredAsTextAndLoadsThroughTextRtf) {
    platform::RichTextBox editor;
    // Covers what could go wrong in storing raw text: quotes, which the formula doubles, a line
    // break, a character outside the 16-bit range, and braces with a backslash that resemble RTF
    // but must load as literal characters.
    editor.SetText(U("plain \"text\"\nsecond line \xF0\x9F\x8C\x8D {\\b not rtf}"));
    editor.SetSelStart(0);
    editor.SetSelLength(5);
    editor.SetSelBold(true);  // formatting is not kept in plain text
    host::ShapeNode* shape = PageShapes().front();
    modGeneral::SaveNoteToShape(Select({shape}).get(), &editor, 1, 1);

    const std::string stored =
        U("\"plain \"\"text\"\"\nsecond line \xF0\x9F\x8C\x8D {\\b not rtf}\"").toStdString();
    EXPECT_EQ(Note(shape, 1), stored);

    platform::RichTextBox loaded;
    modGeneral::LoadNoteFromShape(ShapeObject(shape).get(), &loaded, 1);
    EXPECT_EQ(loaded.Text(), editor.Text());
    loaded.SetSelStart(0);
    loaded.SetSelLength(5);
    EXPECT_EQ(loaded.SelBold(), std::optional<bool>(false));
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ShapeNotes, PicturesAreLeftOutOfAPlainTextNote) {
    platform::RichTextBox editor;
    editor.SetText(U("a dot ("));
    editor.SetSelStart(editor.TextLength());
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::red);
    editor.InsertImage(dot);
    editor.SetSelText(U(") x"));
    ASSERT_TRUE(editor.Text().contains(QChar::ObjectReplacementCharacter));
    host::ShapeNode* shape = PageShapes().front();
    modGeneral::SaveNoteToShape(Select({shape}).get(), &editor, 1, 1);
    // The editor's text is 7 characters, the picture's placeholder and 3 more, 11 in all; the
    // stored note has the 10 without the placeholder, so the brackets close up.
    EXPECT_EQ(Note(shape, 1), "\"a dot () x\"");
}

TEST_F(ShapeNotes, SavingIntoAShapeWithoutNotesCreatesAllThreeCells) {
    host::ShapeNode* shape = PageShapes().front();
    ASSERT_FALSE(shape->FindCell("User.JotNote1"));

    platform::RichTextBox editor;
    editor.SetText(QStringLiteral("two"));
    modGeneral::SaveNoteToShape(Select({shape}).get(), &editor, 2, 1);
    EXPECT_EQ(Note(shape, 1), "\"\"");
    EXPECT_EQ(Note(shape, 2), "\"two\"");
    EXPECT_EQ(Note(shape, 3), "\"\"");

    // An empty editor stores the empty string, not an empty RTF document.
    platform::RichTextBox empty;
    modGeneral::SaveNoteToShape(Select({shape}).get(), &empty, 2, 0);
    EXPECT_EQ(Note(shape, 2), "\"\"");
    EXPECT_EQ(StepsNamed("Save Note 2"), 2u);

    // A note number other than 1 to 3 writes nothing.
    modGeneral::SaveNoteToShape(Select({shape}).get(), &editor, 4, 1);
    for (int note : {1, 2, 3}) {
        EXPECT_EQ(Note(shape, note), "\"\"");
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ShapeNotes, LoadLeavesTheEditorAloneUnlessAllThreeCellsExist) {
    host::ShapeNode* bare = PageShapes()[0];
    host::ShapeNode* partial = PageShapes()[1];
    host::ShapeNode* full = PageShapes()[2];
    const std::shared_ptr<hostapi::IShape> partialShape = ShapeObject(partial);
    if (!partialShape->SectionExists(hostapi::visSectionUser, 1)) {
        partialShape->AddSection(hostapi::visSectionUser);
    }
    for (const char* row : {"JotNote1", "JotNote2"}) {
        partialShape->AddNamedRow(hostapi::visSectionUser, row, hostapi::visTagDefault);
        partialShape->Cells(std::string("User.") + row)->SetFormula("\"stored\"");
    }
    platform::RichTextBox stored;
    stored.SetText(QStringLiteral("stored"));
    modGeneral::SaveNoteToShape(Select({full}).get(), &stored, 1, 1);

    // Two reasons to load nothing are covered: a shape lacking some of the cells, even where the
    // requested one holds text, and note numbers 0 and 4, just outside the range 1 to 3, on a
    // complete shape.
    const struct {
        host::ShapeNode* shape;
        std::int16_t note;
    } cases[] = {{bare, 1}, {partial, 1}, {partial, 2}, {full, 0}, {full, 4}};
    for (const auto& c : cases) {
        platform::RichTextBox editor;
        editor.SetText(QStringLiteral("previous"));
        modGeneral::LoadNoteFromShape(ShapeObject(c.shape).get(), &editor, c.note);
        EXPECT_EQ(editor.Text(), QStringLiteral("previous"))
            << c.shape->Name() << " note " << c.note;
    }
    // The same start with a valid request must replace the text, which shows that the cases above
    // passed because the load declined and not because it never writes.
    platform::RichTextBox editor;
    editor.SetText(QStringLiteral("previous"));
    modGeneral::LoadNoteFromShape(ShapeObject(full).get(), &editor, 1);
    EXPECT_EQ(editor.Text(), QStringLiteral("stored"));
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ShapeNotes, AFailingShapeIsReportedAndEndsTheSave) {
    const std::vector<host::ShapeNode*> shapes = PageShapes();
    host::ShapeNode* first = shapes[0];
    host::ShapeNode* deleted = shapes[1];
    host::ShapeNode* last = shapes[2];
    platform::RichTextBox old;
    old.SetText(QStringLiteral("old"));
    modGeneral::SaveNoteToShape(Select({last}).get(), &old, 1, 1);

    // The selection is taken before the deletion and still lists the deleted shape second. The
    // save therefore writes the first shape, fails on the second and stops, so the last keeps its
    // earlier note.
    const std::shared_ptr<hostapi::ISelection> selection = Select({first, deleted, last});
    m_window->Select({deleted});
    m_window->DeleteSelection();

    platform::RichTextBox editor;
    editor.SetText(QStringLiteral("new"));
    EXPECT_FALSE(modGeneral::SaveNoteToShape(selection.get(), &editor, 1, 1));

    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    const platform::ShownMessageBox& box = m_boxes.Shown().front();
    EXPECT_TRUE(box.text.startsWith(
        QStringLiteral("Problem in modGeneral.SaveNoteToShape\r\nError Number: -")))
        << box.text.toStdString();
    EXPECT_EQ(box.style, 64);
    EXPECT_EQ(box.title, QStringLiteral("Jotlet"));
    EXPECT_EQ(Note(first, 1), "\"new\"");
    EXPECT_EQ(Note(last, 1), "\"old\"");
    EXPECT_EQ(StepsNamed("Save Note 1"), 2u);  // the earlier save and the first shape
    EXPECT_FALSE(m_doc->Model().InStep());
}

// A listener of the shape that fails while the write's undo scope is open
// (an event handler passing its failure on): the write is rolled back.
class FailingInsideUndoScope : public hostapi::ShapeEvents {
  public:
    explicit FailingInsideUndoScope(host::Drawing& drawing) : m_drawing(drawing) {}
    void ShapeChanged(hostapi::IShape& /*shape*/) override {
        // Changes announced while no step is open pass quietly; the exception is meant for the
        // moment when the write is still inside its undo scope and can be rolled back.
        if (m_drawing.InStep()) {
            throw base::RuntimeError(-2147467259, "listener failed");
        }
    }

  private:
    host::Drawing& m_drawing;
};

TEST_F(ShapeNotes, AWriteFailingInsideItsScopeIsRolledBackAndEndsTheSave) {
    const std::vector<host::ShapeNode*> shapes = PageShapes();
    const std::vector<host::ShapeNode*> chosen(shapes.begin(), shapes.begin() + 3);
    platform::RichTextBox old;
    old.SetText(QStringLiteral("old"));
    modGeneral::SaveNoteToShape(Select(chosen).get(), &old, 1, 1);

    FailingInsideUndoScope listener(m_doc->Model());
    const std::shared_ptr<hostapi::IShape> failing = ShapeObject(chosen[1]);
    const std::uint64_t cookie = failing->Advise(&listener);
    platform::RichTextBox editor;
    editor.SetText(QStringLiteral("new"));
    EXPECT_FALSE(modGeneral::SaveNoteToShape(Select(chosen).get(), &editor, 1, 1));
    // Advise was given the address of a local object, so the registration is ended by its cookie
    // before that object goes away.
    failing->Unadvise(cookie);

    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, QStringLiteral("Problem in modGeneral.SaveNoteToShape\r\n"
                                                      "Error Number: -2147467259\r\n"
                                                      "Error Description: listener failed"));
    EXPECT_EQ(Note(chosen[0], 1), "\"new\"");
    EXPECT_EQ(Note(chosen[1], 1), "\"old\"");
    EXPECT_EQ(Note(chosen[2], 1), "\"old\"");
    // Three steps from the first save plus one for the first shape of the second; the write that
    // was rolled back leaves no step behind.
    EXPECT_EQ(StepsNamed("Save Note 1"), 4u);
    EXPECT_FALSE(m_doc->Model().InStep());
}

TEST_F(ShapeNotes, AFailingLoadIsReported) {
    host::ShapeNode* node = PageShapes()[0];
    const std::shared_ptr<hostapi::IShape> shape = ShapeObject(node);
    m_window->Select({node});
    m_window->DeleteSelection();
    platform::RichTextBox editor;
    editor.SetText(QStringLiteral("previous"));
    modGeneral::LoadNoteFromShape(shape.get(), &editor, 1);
    // A null shape is reported with error 91 in the same kind of box; neither call throws, and the
    // editor keeps its text in both cases.
    modGeneral::LoadNoteFromShape(nullptr, &editor, 1);

    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_TRUE(m_boxes.Shown()[0].text.startsWith(
        QStringLiteral("Problem in modGeneral.LoadNoteFromShape\r\nError Number: -")));
    EXPECT_TRUE(m_boxes.Shown()[1].text.startsWith(
        QStringLiteral("Problem in modGeneral.LoadNoteFromShape\r\nError Number: 91\r\n")));
    EXPECT_EQ(editor.Text(), QStringLiteral("previous"));
}

// A format other than 0 and 1 would write nothing while the window counts
// the note as saved; the save says so instead and touches no shape.
TEST_F(ShapeNotes, UnknownFormatIsReportedAndWritesNothing) {
    host::ShapeNode* shape = PageShapes().front();
    // The shape may already have a user section for rows of its own, so the test compares with the
    // state before the save instead of expecting none.
    const bool hadSection = shape->Section("User", -1, true) != nullptr;
    const std::size_t steps = m_doc->Model().UndoNames().size();

    platform::RichTextBox editor;
    editor.SetText(QStringLiteral("text"));
    EXPECT_FALSE(modGeneral::SaveNoteToShape(Select({shape}).get(), &editor, 1, 2));

    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_TRUE(m_boxes.Shown()[0].text.startsWith(
        QStringLiteral("Problem in modGeneral.SaveNoteToShape\r\nError Number: 380\r\n")))
        << m_boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(Note(shape, 1), "(missing)");
    EXPECT_EQ(shape->Section("User", -1, true) != nullptr, hadSection);
    EXPECT_EQ(m_doc->Model().UndoNames().size(), steps);

    // An empty note is the empty string in any format, so it is stored.
    platform::RichTextBox empty;
    EXPECT_TRUE(modGeneral::SaveNoteToShape(Select({shape}).get(), &empty, 1, 2));
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(Note(shape, 1), "\"\"");
}

// The indicators' rule is decided per cell; reading wants all three cells.
TEST_F(ShapeNotes, APartialShapeHasNoNotesButItsCellsHoldText) {
    const std::shared_ptr<hostapi::IShape> shape = ShapeObject(PageShapes()[1]);
    if (!shape->SectionExists(hostapi::visSectionUser, 1)) {
        shape->AddSection(hostapi::visSectionUser);
    }
    shape->AddNamedRow(hostapi::visSectionUser, NoteCells::RowName(2), hostapi::visTagDefault);
    shape->Cells(NoteCells::CellName(2))->SetFormula(NoteCells::FormulaOf("two"));
    EXPECT_FALSE(NoteCells::HasNoteCells(*shape));
    // ReadNote gives nothing while a cell is missing, though cell 2 holds text; NoteHoldsText
    // looks at its one cell, so it is false for the missing cell 1 and true for cell 2.
    EXPECT_EQ(NoteCells::ReadNote(*shape, 2), std::nullopt);
    EXPECT_FALSE(NoteCells::NoteHoldsText(*shape, 1));
    EXPECT_TRUE(NoteCells::NoteHoldsText(*shape, 2));

    // Writing note 3 completes the set: it creates cells 1 and 3 and leaves the text in cell 2 as
    // it was, so that note becomes readable.
    NoteCells::WriteNote(*shape, 3, "three \"q\"");
    EXPECT_TRUE(NoteCells::HasNoteCells(*shape));
    EXPECT_EQ(NoteCells::ReadNote(*shape, 2), std::optional<std::string>("two"));
    EXPECT_EQ(NoteCells::ReadNote(*shape, 3), std::optional<std::string>("three \"q\""));
    EXPECT_EQ(NoteCells::ReadNote(*shape, 4), std::nullopt);
    EXPECT_FALSE(NoteCells::NoteHoldsText(*shape, 1));
    EXPECT_EQ(StepsNamed("Save Note 3"), 1u);
}

// The shortcut that decides "holds text" without building the text agrees
// with the text itself, hand-edited formulas included.
TEST(NoteFormula, HoldsTextExactlyWhenItsTextIsNotEmpty) {
    // Two quotes spell an empty text, while four spell a text of one quote mark, since a doubled
    // quote stands for one. The rest include a bare number, joined strings and unbalanced quotes;
    // for these the test asks only that both functions agree, not what the text is.
    for (const char* formula :
         {"", "\"\"", "\"a\"", "\"\"\"\"", "\"", "7", "\"a\"&\"b\"", "\"\"&\"\"", "\"x\"\""}) {
        EXPECT_EQ(NoteCells::FormulaHoldsText(formula), !NoteCells::TextOf(formula).empty())
            << formula;
    }
    // The two conversions must undo each other: FormulaOf wraps the text in quotes and doubles the
    // inner ones, giving "say ""hi""", and TextOf takes that back.
    EXPECT_EQ(NoteCells::TextOf(NoteCells::FormulaOf("say \"hi\"")), "say \"hi\"");
}

}  // namespace
