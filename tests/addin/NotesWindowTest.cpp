// The notes window bound to the host's selection: refresh, switching, saving,
// indicators, editing commands and the window's own mends.

#include "AddinTestSupport.h"

#include <algorithm>

#include <QTextCursor>
#include <QTextDocument>

#include "platform/editor/RichTextBox.h"
#include "resources/ResourceImages.h"

using addintest::AddinFixture;

namespace {

// These are the answers queued for Yes/No questions, using the message box return values of
// Windows. The three-way question about a changed note is answered with the position of the choice
// instead, counted from 0.
constexpr int kYes = 6;
constexpr int kNo = 7;

// Pixmaps have no pixel comparison of their own, so both are turned into images first. The null
// check keeps a button without a picture from matching a resource that failed to load, since two
// null images compare equal.
bool SamePicture(const QPixmap& a, const QPixmap& b) {
    return !a.isNull() && a.toImage() == b.toImage();
}

}  // namespace

// Adds the text at the end of what the editor holds: the caret goes to the end and the selection
// there is replaced. Text already in the note stays, so a test that wants only the new text must
// empty the editor first.
void AddinFixture::Type(const QString& text) {
    auto* editor = Form().txtCurrentNote;
    editor->SetSelStart(editor->TextLength());
    editor->SetSelText(text);
}

TEST_F(AddinFixture, EmptySelectionShowsTheNoShapeState) {
    OpenAndDisplay();
    EXPECT_EQ(Status(), "[No Shape Selected]");
    EXPECT_EQ(Form().txtCurrentNote->Text(), "No Shapes Selected");
    // The sentence in the editor is a placeholder and not a note, so the editor is disabled to
    // keep it from being edited.
    EXPECT_FALSE(Form().txtCurrentNote->Enabled());
    EXPECT_FALSE(Tool("abStandardToolbar", "tbSaveCurrentNote").Enabled());
    EXPECT_FALSE(Tool("abSubMenuEdit", "mnuFind").Enabled());
    // Returning to the drawing and opening the options need no shape, so these two commands stay
    // on while saving and finding are off.
    EXPECT_TRUE(Tool("abSubMenuFile", "mnuReturnToVisio").Enabled());
    EXPECT_TRUE(Tool("abSubMenuTools", "mnuOptions").Enabled());
    EXPECT_EQ(Form().CurrentNote(), 1);
    // Putting the placeholder into the editor must not count as an edit, or the next selection
    // change would ask to save it into a shape.
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
}

TEST_F(AddinFixture, SelectingAShapeBindsItAndShowsItsName) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    const std::string name = m_document->ShapeObject(Shape(0))->Name();
    EXPECT_EQ(Status().toStdString(), "[" + name + "]");
    EXPECT_TRUE(Form().txtCurrentNote->Enabled());
    // The shape has no note yet, so the editor must be empty. This also shows that the placeholder
    // of the no-shape state was taken out.
    EXPECT_TRUE(Form().txtCurrentNote->Text().isEmpty());
    // The Find button on the toolbar follows the bound shape, while the Find entry in the menu
    // also needs text. The two therefore differ for an empty note.
    EXPECT_TRUE(Tool("abStandardToolbar", "tbFind").Enabled());
    EXPECT_FALSE(Tool("abSubMenuEdit", "mnuFind").Enabled()) << "no text: the text group is off";
    EXPECT_TRUE(Tool("abSubMenuFile", "mnuNote1").Checked());
    EXPECT_EQ(Tool("abSubMenuFile", "mnuSaveCurrentNote").Caption(), "Sa&ve Note 1");
    // Loading a note changes the editor's text from code. That change has to be told apart from
    // typing, or merely selecting a shape would leave an edit pending.
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
}

TEST_F(AddinFixture, TypingMarksTheNoteChangedAndEnablesTheTextGroup) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("x");
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
    EXPECT_TRUE(Tool("abSubMenuEdit", "mnuFind").Enabled());
    // Select All followed by Delete leaves the editor empty, and the text group must go off again.
    // It follows the text present now, not whether something was typed earlier.
    Form().ButtonSelectAllClick();
    Form().ButtonDelete();
    EXPECT_FALSE(Tool("abSubMenuEdit", "mnuFind").Enabled());
}

TEST_F(AddinFixture, SelectionChangeWithAnEditAsksAndYesWritesTheOldShape) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    // The cell holds the note as a quoted string in a formula, so quotes inside the text are the
    // hard case. Reading the note back at the end of the test shows that they survive the round
    // trip.
    Type("first \"quoted\" note");
    // The question comes up while Select is still running, so its answer has to be queued before
    // the call.
    m_boxes.QueueAnswer(kYes);
    DrawingWindow().Select({&Shape(1)});
    // The lines below index into the list of boxes, so a wrong count must end the test here
    // instead of reading past the end.
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Do you want to save changes to Note 1?");
    EXPECT_EQ(m_boxes.Shown()[0].style, 36);
    EXPECT_FALSE(StoredFormula(Shape(0), 1).empty());
    EXPECT_TRUE(StoredFormula(Shape(1), 1).empty()) << "the new shape is untouched";
    EXPECT_TRUE(Form().txtCurrentNote->Text().isEmpty());
    // Back to the first shape: its note reads back.
    DrawingWindow().Select({&Shape(0)});
    EXPECT_EQ(Form().txtCurrentNote->Text(), "first \"quoted\" note");
}

TEST_F(AddinFixture, AnsweringNoWritesNothing) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("dropped");
    m_boxes.QueueAnswer(kNo);
    DrawingWindow().Select({&Shape(1)});
    EXPECT_TRUE(StoredFormula(Shape(0), 1).empty());
    // No settles the edit as well: the dropped text must not stay pending, or it would be asked
    // about again for the newly selected shape.
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
}

TEST_F(AddinFixture, SavingWithThreeShapesSelectedWritesEachInItsOwnUndoStep) {
    OpenAndDisplay();
    // The order of this list is the order of saving. Shape(2) is written last, which is why
    // undoing a single step further down takes the note from that shape and leaves the other two
    // alone.
    DrawingWindow().Select({&Shape(0), &Shape(1), &Shape(2)});
    EXPECT_EQ(Status(), "[Multiple Shapes Selected]");
    Type("shared note");
    Form().abUIControl->ClickTool(Tool("abStandardToolbar", "tbSaveCurrentNote"));
    for (std::size_t i = 0; i < 3; ++i) {
        // The formula is searched and not compared whole, because the default storage format may
        // put more than the plain text into the cell.
        EXPECT_NE(StoredFormula(Shape(i), 1).find("shared note"), std::string::npos) << i;
    }
    // The note cells each new shape needed belong to its save's step.
    EXPECT_EQ(m_document->Model().UndoNames(), std::vector<std::string>(3, "Save Note 1"));
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
    EXPECT_EQ(Status(), "[Multiple Shapes Selected]") << "the status comes back after saving";
    // One step undone: the last shape is as it was before (no note cells), the others keep it.
    m_document->Undo();
    EXPECT_FALSE(Shape(2).HasCell("User.JotNote1"));
    EXPECT_NE(StoredFormula(Shape(0), 1).find("shared note"), std::string::npos);
}

TEST_F(AddinFixture, SaveShowsSavingNoteWhileItWrites) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("x");
    std::vector<QString> seen;
    // The callback runs each time the save lets the window system paint, so it records what a user
    // could see at those moments. The status after the call alone would not show the message that
    // stands there in between.
    m_pump.SetOnPump([&] { seen.push_back(Status()); });
    Form().ButtonSaveNoteClick();
    // A save of one shape paints three times. The second time falls within the writing, and by the
    // third the normal status is back, so a change to the number of paints moves the indexes used
    // below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "Saving Note...");
    EXPECT_EQ(seen[2], Status());
}

TEST_F(AddinFixture, SwitchingToNoteThreeRenamesTheSaveCommands) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Form().abUIControl->ClickTool(Tool("abStandardToolbar", "tbNote3"));
    EXPECT_EQ(Form().CurrentNote(), 3);
    EXPECT_EQ(Tool("abSubMenuFile", "mnuSaveCurrentNote").Caption(), "Sa&ve Note 3");
    EXPECT_EQ(Tool("abSubMenuFile", "mnuSaveAs").Caption(), "Save Note 3 &As...");
    // The tooltip carries the plain name, while the menu captions contain an ampersand that marks
    // the access key.
    EXPECT_EQ(Tool("abStandardToolbar", "tbSaveCurrentNote").ToolTipText(), "Save Note 3");
    EXPECT_TRUE(Tool("abSubMenuFile", "mnuNote3").Checked());
    EXPECT_FALSE(Tool("abSubMenuFile", "mnuNote1").Checked());
    // Another shape keeps note 3 current.
    DrawingWindow().Select({&Shape(1)});
    EXPECT_EQ(Form().CurrentNote(), 3);
    EXPECT_TRUE(Tool("abStandardToolbar", "tbNote3").Checked());
}

// The question and the save must both come before the current note number changes. If the number
// changed first, the text of note 1 would be asked about, and stored, as note 2.
TEST_F(AddinFixture, SwitchingWithAnEditAsksUnderTheOldNumber) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("note one");
    m_boxes.QueueAnswer(kYes);
    std::int16_t two = 2;
    Form().ButtonNoteClicked(two);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Do you want to save changes to Note 1?");
    EXPECT_NE(StoredFormula(Shape(0), 1).find("note one"), std::string::npos);
    EXPECT_TRUE(Form().txtCurrentNote->Text().isEmpty());
}

TEST_F(AddinFixture, SwitchToAShapeWithoutNotesDoesNotCarryThePreviousText) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("unsaved");
    // No leaves the typing out of note 1. The danger is then that the text stays in the editor and
    // becomes the content of note 2, which has nothing stored to replace it.
    m_boxes.QueueAnswer(kNo);
    std::int16_t two = 2;
    Form().ButtonNoteClicked(two);
    EXPECT_TRUE(Form().txtCurrentNote->Text().isEmpty());
    // And nothing of it is saved as note 2.
    Form().ButtonSaveNoteClick();
    // Saving an empty note writes a formula of two quote characters, an empty string. That differs
    // from the empty result StoredFormula gives in other tests for a note that was not written.
    EXPECT_EQ(StoredFormula(Shape(0), 2), "\"\"");
}

// Clearing works on the editor alone. After Yes the stored note is still there and differs from
// the empty pane, so the clearing counts as a change that the user has yet to save.
TEST_F(AddinFixture, ClearNoteAsksAndOnlyTheEditorIsCleared) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("keep me");
    Form().ButtonSaveNoteClick();
    m_boxes.QueueAnswer(kNo);
    Form().ButtonNewClicked();
    EXPECT_EQ(m_boxes.Shown().back().text, "Are you sure you want to clear the current note?");
    EXPECT_EQ(Form().txtCurrentNote->Text(), "keep me");
    m_boxes.QueueAnswer(kYes);
    Form().ButtonNewClicked();
    EXPECT_TRUE(Form().txtCurrentNote->Text().isEmpty());
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
    EXPECT_NE(StoredFormula(Shape(0), 1).find("keep me"), std::string::npos);
}

TEST_F(AddinFixture, IndicatorsShowWhichNotesHoldText) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    std::int16_t two = 2;
    // The text goes into note 2 while notes 1 and 3 stay empty, so an indicator that merely
    // followed the first note would fail here.
    Form().ButtonNoteClicked(two);
    Type("two");
    Form().ButtonSaveNoteClick();
    EXPECT_EQ(Tool("abSubMenuFile", "mnuNote1").Caption(), "Note &1");
    EXPECT_EQ(Tool("abSubMenuFile", "mnuNote2").Caption(), "Note &2 *");
    EXPECT_EQ(Tool("abSubMenuFile", "mnuNote3").Caption(), "Note &3");
    // The toolbar buttons tell by their picture what the menu captions tell by the asterisk:
    // whether that note holds text.
    EXPECT_TRUE(SamePicture(Tool("abStandardToolbar", "tbNote2").Picture(0),
                            resources::LoadResPicture(107)));
    EXPECT_TRUE(SamePicture(Tool("abStandardToolbar", "tbNote1").Picture(3),
                            resources::LoadResPicture(103)));
    // The no-shape state shows every note as empty.
    DrawingWindow().DeselectAll();
    EXPECT_EQ(Tool("abSubMenuFile", "mnuNote2").Caption(), "Note &2");
}

// A rename of the bound shape shows its new name and keeps the typing.
TEST_F(AddinFixture, RenameOfTheBoundShapeShowsTheNewNameAndKeepsTheTyping) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    const QString before = Status();
    Type("typing");
    m_document->ShapeObject(Shape(0))->Rename("Renamed");
    // The pane is given the chance to handle events that the rename left queued. Without this the
    // checks could run before it has reacted.
    QApplication::processEvents();
    EXPECT_EQ(Form().txtCurrentNote->Text(), "typing");
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
    EXPECT_EQ(Status(), "[Renamed]");
    // This takes back the rename. The typing is not yet in the document, so the undo has to change
    // the name in the status line and leave the editor as it is.
    m_document->Undo();
    QApplication::processEvents();
    EXPECT_EQ(Status(), before);
    EXPECT_EQ(Form().txtCurrentNote->Text(), "typing");
    EXPECT_TRUE(m_boxes.Shown().empty());
}

// The host's undo and redo of "Save Note 1" show what is stored: the undone
// text is gone from the pane, and the next save does not bring it back.
TEST_F(AddinFixture, UndoAndRedoOfASaveShowWhatIsStored) {
    OpenAndDisplay();
    // With storage format 1 the cell holds just the text between quotes, so formulas can be
    // compared exactly, as in "\"first\"" below.
    m_controller->SetTextStorageFormat(1);
    DrawingWindow().Select({&Shape(0)});
    // The editor is emptied before typing because Type appends. Without that the second save would
    // store "firstsecond" instead of "second".
    auto retype = [&](const QString& text) {
        Form().txtCurrentNote->SetText(QString());
        Type(text);
        Form().ButtonSaveNoteClick();
    };
    // Runs an undo or redo of the document and then the queued events, so that the pane has caught
    // up before it is compared with the cell.
    auto step = [&](void (host::HostDocument::*op)()) {
        (m_document.get()->*op)();
        QApplication::processEvents();
    };
    retype("first");
    retype("second");
    step(&host::HostDocument::Undo);
    EXPECT_EQ(Form().txtCurrentNote->Text(), "first");
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
    // The pane's text is saved again right after the undo. If the pane still held "second", this
    // would write the undone text back into the cell.
    Form().ButtonSaveNoteClick();
    EXPECT_EQ(StoredFormula(Shape(0), 1), "\"first\"");
    step(&host::HostDocument::Undo);
    step(&host::HostDocument::Undo);
    // The first save made the cells; its undo takes them away again.
    EXPECT_EQ(Form().txtCurrentNote->Text(), "");
    step(&host::HostDocument::Redo);
    EXPECT_EQ(Form().txtCurrentNote->Text(), "first");
    // The remaining steps are redone until none is left, so the test does not rely on how many the
    // saves made. After every one of them the pane and the cell must agree.
    while (m_document->Model().CanRedo()) {
        step(&host::HostDocument::Redo);
        EXPECT_EQ("\"" + Form().txtCurrentNote->Text().toStdString() + "\"",
                  StoredFormula(Shape(0), 1));
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

// A change of the bound note from elsewhere while the user has typing, once
// the change is over: the question names it and offers Keep Mine (the typing
// saved over it), Take Theirs (the stored note shown) and Keep Both (the
// other version added under a heading, left for the user to save).
TEST_F(AddinFixture, AChangeFromElsewhereOverTypingAsksWhatToKeep) {
    OpenAndDisplay();
    m_controller->SetTextStorageFormat(1);
    DrawingWindow().Select({&Shape(0)});
    const std::string name = m_document->ShapeObject(Shape(0))->Name();
    // The values are positions in the list of choices checked below: 0 is Keep Mine, 1 is Take
    // Theirs and 2 is Keep Both. Reordering the buttons means reordering this list.
    enum { kKeepMine, kTakeTheirs, kKeepBoth };
    // The rounds build on one another. The first ends with " typing" saved; the second types after
    // that but takes the other text, "from another add-in 1"; the third therefore starts from
    // "from another add-in 1 typing" before the next change arrives.
    for (const int choice : {kKeepMine, kTakeTheirs, kKeepBoth}) {
        // Emptying the list makes the count of one below apply to this round alone.
        m_boxes.Clear();
        Type(" typing");
        const QString typed = Form().txtCurrentNote->Text();
        m_boxes.QueueAnswer(choice);
        // The number makes the foreign text different in each round, so the write is a real change
        // from what the cell held.
        const std::string theirs = "from another add-in " + std::to_string(choice);
        // Writing through NoteCells goes past the pane, as another add-in would. The pane learns
        // of it only from the document.
        NoteCells::WriteNote(*m_document->ShapeObject(Shape(0)), 1, theirs);
        QApplication::processEvents();
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(
            m_boxes.Shown()[0].text.toStdString(),
            "Note 1 of \"" + name + "\" was changed outside this pane while you were editing it.");
        EXPECT_EQ(m_boxes.Shown()[0].choices,
                  (std::vector<QString>{"Keep &Mine", "Take &Theirs", "Keep &Both"}));
        const QString shown = Form().txtCurrentNote->Text();
        switch (choice) {
            case kKeepMine:
                EXPECT_EQ(shown, typed);
                // Keep Mine stores the typing at once, without a separate save, so nothing is left
                // pending.
                EXPECT_EQ(StoredFormula(Shape(0), 1), "\"" + typed.toStdString() + "\"");
                EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
                break;
            case kTakeTheirs:
                EXPECT_EQ(shown.toStdString(), theirs);
                EXPECT_EQ(StoredFormula(Shape(0), 1), "\"" + theirs + "\"");
                EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
                break;
            case kKeepBoth:
                EXPECT_EQ(
                    shown.toStdString(),
                    typed.toStdString() + "\nNote 1 as changed outside this pane:\n" + theirs);
                EXPECT_EQ(StoredFormula(Shape(0), 1), "\"" + theirs + "\"")
                    << "nothing is written until the user saves";
                EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
                // Saving now writes both without asking again.
                Form().ButtonSaveNoteClick();
                // The answer has already dealt with the foreign version, so this save must not
                // take it for a new conflict. The count stays at the one question from before.
                EXPECT_EQ(m_boxes.Shown().size(), 1u);
                EXPECT_EQ(StoredFormula(Shape(0), 1), "\"" + shown.toStdString() + "\"");
                break;
        }
    }
}

// Another program saves the note being edited: the host reads the drawing
// again (it has no changes of its own) and the pane asks before anything of
// either version is dropped.
TEST_F(AddinFixture, TheNoteSavedByAnotherProgramUnderTypingAsks) {
    OpenAndDisplay();
    m_controller->SetTextStorageFormat(1);
    DrawingWindow().Select({&Shape(0)});
    Type("mine");
    // The second host opens its own copy of the drawing, where this shape is a different object.
    // The id is what finds the same shape there.
    const std::int32_t id = Shape(0).Id();
    {
        auto other = host::HostApplication::Create();
        auto doc = other->Open(m_path);
        auto& node = *doc->Model().Pages().at(0)->FindShape(id);
        NoteCells::WriteNote(*doc->ShapeObject(node), 1, "theirs");
        ASSERT_TRUE(doc->Save());
    }
    // The typing lives in the pane and does not make the drawing itself unsaved. The test needs
    // this, because the reload from disk is for a drawing without changes of its own.
    ASSERT_TRUE(m_document->Saved());
    m_boxes.QueueAnswer(2);  // Keep Both
    m_document->CheckDisk();
    QApplication::processEvents();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].choices.size(), 3u);
    EXPECT_EQ(Form().txtCurrentNote->Text(), "mine\nNote 1 as changed outside this pane:\ntheirs");
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
}

// A save of the pane's typing over a note changed since it was shown asks
// first, even before the change has been looked at.
TEST_F(AddinFixture, SavingOverANoteChangedSinceItWasShownAsks) {
    OpenAndDisplay();
    m_controller->SetTextStorageFormat(1);
    DrawingWindow().Select({&Shape(0)});
    Type("mine");
    // No events are processed between this write and the save, so the pane has had no chance to
    // react. The save itself has to notice that the cell differs from what was shown.
    NoteCells::WriteNote(*m_document->ShapeObject(Shape(0)), 1, "theirs");
    m_boxes.QueueAnswer(1);  // Take Theirs
    Form().ButtonSaveNoteClick();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(Form().txtCurrentNote->Text(), "theirs");
    EXPECT_EQ(StoredFormula(Shape(0), 1), "\"theirs\"");
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
    // Now any events left over from the foreign write are delivered. The save has already settled
    // the matter, so they must not bring up the question again.
    QApplication::processEvents();
    EXPECT_EQ(m_boxes.Shown().size(), 1u) << "asked once";
}

TEST_F(AddinFixture, DocumentSaveWritesThePendingNoteFirst) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("saved with the drawing");
    m_document->Save();
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
    // A second host reads the file from disk, so the check sees what was really saved. Looking at
    // the open document would pass even if the note had been written after the file.
    auto reopened = host::HostApplication::Create();
    auto doc = reopened->Open(m_path);
    auto& node = *doc->Model().Pages().at(0)->Shapes().at(0);
    EXPECT_NE(
        doc->ShapeObject(node)->Cells("User.JotNote1")->Formula().find("saved with the drawing"),
        std::string::npos);
}

TEST_F(AddinFixture, BoldTogglesAndFollowsTheCheckMark) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("abcd");
    auto* editor = Form().txtCurrentNote;
    // Only "ab" of "abcd" becomes bold. Selecting all four characters afterwards gives a mixed
    // selection, for which SelBold has no value.
    editor->SetSelStart(0);
    editor->SetSelLength(2);
    Form().ButtonBoldClick();
    EXPECT_EQ(editor->SelBold(), std::optional<bool>(true));
    EXPECT_TRUE(Tool("abStandardToolbar", "tbBold").Checked());
    editor->SetSelStart(0);
    editor->SetSelLength(4);
    EXPECT_EQ(editor->SelBold(), std::nullopt);
    Form().ButtonBoldClick();
    EXPECT_EQ(editor->SelBold(), std::optional<bool>(false)) << "mixed becomes not bold";
    // The alignments exclude one another, so setting the centre one must also take the check mark
    // off the left one.
    Form().ButtonCenterJustifiedClick();
    EXPECT_TRUE(Tool("abStandardToolbar", "tbCenterJustified").Checked());
    EXPECT_FALSE(Tool("abStandardToolbar", "tbLeftJustified").Checked());
}

TEST_F(AddinFixture, TimeAndDateGoesInAtTheSelectionAndKeepsFormatting) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("before after");
    auto* editor = Form().txtCurrentNote;
    editor->SetSelStart(0);
    editor->SetSelLength(6);
    editor->SetSelBold(true);
    // In "before after" the bold word covers positions 0 to 5, the space is at 6 and "after"
    // starts at 7. The stamp goes in at 7, in front of the selected word, and does not replace it.
    editor->SetSelStart(7);
    editor->SetSelLength(5);  // "after" selected
    Form().ButtonTimeDateClick();
    const QString text = editor->Text();
    EXPECT_TRUE(text.startsWith("before "));
    EXPECT_TRUE(text.endsWith("after"));
    // The stamp depends on the clock, so the test checks that the text grew and not what was
    // added.
    EXPECT_GT(text.size(), QString("before after").size());
    EXPECT_EQ(editor->SelStart(), 7) << "the caret stands before the stamp";
    editor->SetSelStart(0);
    editor->SetSelLength(6);
    EXPECT_EQ(editor->SelBold(), std::optional<bool>(true)) << "formatting is kept";
}

TEST_F(AddinFixture, FontDialogCancelChangesNothingAndOkWritesAllSeven) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("text");
    auto* editor = Form().txtCurrentNote;
    editor->SetSelStart(0);
    editor->SetSelLength(4);
    m_fonts.QueueCancel();
    // The RTF includes the formatting, so comparing it also catches a cancelled dialog that
    // changed a font or a colour but left the text alone.
    const std::string before = editor->TextRTF();
    Form().ButtonFontClick();
    EXPECT_EQ(editor->TextRTF(), before);
    platform::FontChoice choice;
    choice.name = "DejaVu Serif";
    choice.size = 18;
    choice.bold = true;
    choice.italic = true;
    choice.underline = true;
    choice.color = QColor(200, 0, 0);
    m_fonts.QueueChoice(choice);
    Form().ButtonFontClick();
    EXPECT_EQ(editor->SelFontName(), std::optional<QString>("DejaVu Serif"));
    EXPECT_EQ(editor->SelFontSize(), std::optional<float>(18));
    EXPECT_EQ(editor->SelItalic(), std::optional<bool>(true));
    EXPECT_EQ(editor->SelColor(), std::optional<QColor>(QColor(200, 0, 0)));
    // The cancelled dialog is logged too, so the accepted one is the second entry.
    ASSERT_EQ(m_fonts.Log().size(), 2u);
    EXPECT_EQ(m_fonts.Log()[1].flags, 259);
}

TEST_F(AddinFixture, ExitAsksForCleanUpAtIdle) {
    OpenAndDisplay();
    Form().abUIControl->ClickTool(Tool("abSubMenuFile", "mnuReturnToVisio"));
    // The window must still exist after the click, because one of its own controls is still
    // handling the command at that point. It goes away when the host is next idle.
    EXPECT_NE(m_controller->NotesWindow(), nullptr);
    m_host->Idle();
    EXPECT_EQ(m_controller->NotesWindow(), nullptr);
}

TEST_F(AddinFixture, AFailingCommandIsReportedAndTheWindowStaysUsable) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    // The bound shape disappears behind the window's back: the next save fails
    // inside the note cells and is reported there, and the window goes on.
    Type("x");
    m_document->Model().DeleteShapes({&Shape(0)});
    Form().ButtonSaveNoteClick();
    ASSERT_FALSE(m_boxes.Shown().empty());
    EXPECT_TRUE(m_boxes.Shown().back().text.startsWith("Problem in modGeneral.SaveNoteToShape"));
    // The edit has no shape left to go to, so it is no longer pending. This differs from a failed
    // save into a shape that still exists, which keeps the edit.
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
    Type("still usable");
    EXPECT_TRUE(Form().txtCurrentNote->Text().endsWith("still usable"));
}

// A save that fails is reported and keeps the edit pending, so neither the
// document's save nor the next selection change drops it without a word.
TEST_F(AddinFixture, AFailedSaveLeavesTheNoteCountedAsChanged) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("kept");
    m_controller->SetTextStorageFormat(7);  // no such format: the write is refused
    Form().ButtonSaveNoteClick();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_TRUE(m_boxes.Shown()[0].text.startsWith("Problem in modGeneral.SaveNoteToShape"));
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
    // The storage format is still refused, so this attempt fails as well: one more box appears and
    // the edit remains pending.
    m_controller->SaveChanges();
    EXPECT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
    EXPECT_TRUE(StoredFormula(Shape(0), 1).empty());

    // With a valid format again, the kept edit can be stored. The selection change then asks about
    // it, and Yes writes "kept" into the first shape.
    m_controller->SetTextStorageFormat(1);
    m_boxes.QueueAnswer(kYes);
    DrawingWindow().Select({&Shape(1)});
    ASSERT_EQ(m_boxes.Shown().size(), 3u);
    EXPECT_EQ(m_boxes.Shown()[2].text, "Do you want to save changes to Note 1?");
    EXPECT_EQ(StoredFormula(Shape(0), 1), "\"kept\"");
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
}

TEST_F(AddinFixture, SelectionChangeDuringASaveCannotOverwriteTheNewShapesNotes) {
    OpenAndDisplay();
    // Shapes 1 and 2 already carry notes of their own.
    for (std::size_t i : {1u, 2u}) {
        DrawingWindow().Select({&Shape(i)});
        Type(QString("own note %1").arg(i));
        Form().ButtonSaveNoteClick();
    }
    DrawingWindow().Select({&Shape(0)});
    Type("note of shape 0");
    // Work that runs while the save lets the window system paint changes the
    // selection, as a stray event would.
    int pumps = 0;
    m_pump.SetOnPump([&] {
        // The second paint is the one at which the status reads "Saving Note...", so the selection
        // changes in the middle of the save. Were the target looked up again after that, the text
        // would land in shapes 1 and 2.
        if (++pumps == 2) {
            DrawingWindow().Select({&Shape(1), &Shape(2)});
        }
    });
    // This answer is there in case a question comes up after all. The check below requires that
    // none does.
    m_boxes.QueueAnswer(kNo);
    Form().ButtonSaveNoteClick();
    // The callback refers to the local counter, so it is removed before that goes out of scope.
    m_pump.SetOnPump({});
    EXPECT_TRUE(m_boxes.Shown().empty()) << "the running save needs no question";
    EXPECT_NE(StoredFormula(Shape(0), 1).find("note of shape 0"), std::string::npos);
    EXPECT_NE(StoredFormula(Shape(1), 1).find("own note 1"), std::string::npos);
    EXPECT_NE(StoredFormula(Shape(2), 1).find("own note 2"), std::string::npos);
    // The selection change is honoured once the save is done.
    EXPECT_EQ(Status(), "[Multiple Shapes Selected]");
    // With several shapes selected the editor shows the note of the first one in the selection,
    // here Shape(1).
    EXPECT_EQ(Form().txtCurrentNote->Text(), "own note 1");
}

TEST_F(AddinFixture, AnEmptyNoteStartsInTheDefaultFormatNotThePreviousNotesLast) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("plain ");
    auto* editor = Form().txtCurrentNote;
    editor->SetSelStart(editor->TextLength());
    // Nothing is selected, so underline and size apply to what is typed next at the caret. The
    // note thus ends in a format that an empty note could wrongly take over.
    editor->SetSelUnderline(true);
    editor->SetSelFontSize(16);
    Type("underlined");
    Form().ButtonSaveNoteClick();
    std::int16_t three = 3;
    Form().ButtonNoteClicked(three);
    EXPECT_FALSE(Tool("abStandardToolbar", "tbUnderline").Checked());
    Type("fresh");
    // The whole of "fresh" is selected, so a single answer covers all its characters. Had some of
    // them been underlined, SelUnderline would have no value and the check would fail.
    editor->SetSelStart(0);
    editor->SetSelLength(editor->TextLength());
    EXPECT_EQ(editor->SelUnderline(), std::optional<bool>(false));
    EXPECT_NE(editor->SelFontSize(), std::optional<float>(16));
}

TEST_F(AddinFixture, AnEditOfAShapeThatVanishedIsDroppedWithoutAQuestion) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("orphan");
    // Both shapes are looked up before the deletion, so the later selection does not depend on
    // what Shape(1) finds once a shape has gone.
    host::ShapeNode* gone = &Shape(0);
    host::ShapeNode* other = &Shape(1);
    m_document->Model().DeleteShapes({gone});  // as an undo of its paste does
    DrawingWindow().Select({other});
    EXPECT_TRUE(m_boxes.Shown().empty()) << "neither a question nor an error report";
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
}

// A stored note deeper than the editor can show is reported, and the pane,
// which shows only part of it, does not count as holding the stored note.
TEST_F(AddinFixture, ANoteThatCannotBeShownWholeIsReportedAndNotTakenForLoaded) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("x");
    Form().ButtonSaveNoteClick();
    // Builds a well-formed note with over a million nested groups, alternately switching bold on
    // and off. The "a" stands in the outermost group and "lost" in the innermost, so an editor
    // that gives up on the depth shows the first and not the second.
    std::string deep = "{\\rtf1 a";
    for (int i = 0; i < (1 << 20); ++i)
        deep += i % 2 ? "{\\b0" : "{\\b";
    deep += " lost";
    deep.append(std::size_t{1} << 20, '}');
    deep += "}";
    // The note is put straight into the cell of the shape that is bound now. Selecting another
    // shape and coming back makes the pane load it.
    m_document->ShapeObject(Shape(0))->Cells("User.JotNote1")->SetFormula("\"" + deep + "\"");
    DrawingWindow().Select({&Shape(1)});
    // Boxes that came up while leaving the shape are dropped, so the count below covers just the
    // loading.
    m_boxes.Clear();
    DrawingWindow().Select({&Shape(0)});
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_TRUE(m_boxes.Shown()[0].text.startsWith(
        "Problem in modGeneral.LoadNoteFromShape\r\nError Number: 380\r\n"))
        << m_boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(Form().txtCurrentNote->Text(), "a");
    // Nobody typed here, yet the pane counts as changed because "a" is not the stored note.
    // Treating it as loaded would hide that the pane and the cell differ.
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
}

// An undo takes a pasted shape out of a selection with typing: Yes saves the
// typing into the selected shapes still there, without an error about the
// one that went.
TEST_F(AddinFixture, YesAfterAnUndoTookAwayPartOfTheSelectionSavesIntoTheRest) {
    OpenAndDisplay();
    m_controller->SetTextStorageFormat(1);
    DrawingWindow().Select({&Shape(1)});
    DrawingWindow().Duplicate();
    // The duplicate is selected once it has been made, which is how the test gets hold of the new
    // shape.
    host::ShapeNode* copy = DrawingWindow().SelectedShapes().at(0);
    // The copy stands between the other two on purpose for this check: if saving stopped at the
    // shape that went, Shape(0) would get the typing and Shape(2) would not.
    DrawingWindow().Select({&Shape(0), copy, &Shape(2)});
    Type("typing");
    m_boxes.QueueAnswer(kYes);
    // Undoing the duplication changes the selection, and the question comes up during this call.
    // The answer is therefore queued before it.
    m_document->Undo();  // the duplicate goes
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Do you want to save changes to Note 1?");
    EXPECT_EQ(StoredFormula(Shape(0), 1), "\"typing\"");
    EXPECT_EQ(StoredFormula(Shape(2), 1), "\"typing\"");
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
}
