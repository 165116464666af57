// Find, Find Next and Replace from the notes window: the dispatcher, the
// host's keystrokes, the two dialogs and the controller's clean-up.

#include "AddinTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "find/frmFindReplace.h"
#include "platform/editor/RichTextBox.h"

using addintest::AddinFixture;

namespace {

const QString kFinished = QStringLiteral("Jotlet has finished searching the document.");

// The drop-down's entries from top to bottom, so a comparison also catches duplicates and a
// changed order.
std::vector<QString> Entries(const QComboBox& box) {
    std::vector<QString> entries;
    for (int i = 0; i < box.count(); ++i) {
        entries.push_back(box.itemText(i));
    }
    return entries;
}

// Each test starts with the add-in running and the first shape selected, so the editor accepts
// typing at once. Dialogs are shown through the scripted modal service: a script queued with
// WhenShown runs inside the click or key that opens the dialog.
class FindCommands : public AddinFixture {
  protected:
    void SetUp() override {
        AddinFixture::SetUp();
        // Set before the add-in starts, so that there is a main window for message boxes to be
        // owned by; the replace test compares the owner with it.
        m_host->SetMainWindowHandle(m_host->NewHandle());
        OpenAndDisplay();
        DrawingWindow().Select({&Shape(0)});
    }
    void TearDown() override {
        AddinFixture::TearDown();
        // The replace dialog belongs to the process and not to a window, so it would carry its
        // texts over into the next test. It is unloaded after the base class has destroyed the
        // controller that uses it.
        find::frmFindReplace::UnloadDefault();
    }
    platform::RichTextBox& Editor() { return *Form().txtCurrentNote; }
    // Start and length; a length of 0 is a bare caret.
    std::pair<int, int> Selection() { return {Editor().SelStart(), Editor().SelLength()}; }
    hostapi::KeystrokeMessage KeyDown(int vk) {
        hostapi::KeystrokeMessage msg;
        msg.message = hostapi::visKeyDownMessage;
        msg.wParam = static_cast<std::uint32_t>(vk);
        return msg;
    }
    // Queues what the next modal dialog does.
    void WhenShown(std::function<void(find::frmFindReplace&)> script) {
        m_modal.QueueScript([script = std::move(script)](QDialog& shown) {
            // The service hands over a plain QDialog, so a wrong kind of dialog gives null and
            // fails here instead of being used.
            auto* dialog = qobject_cast<find::frmFindReplace*>(&shown);
            ASSERT_NE(dialog, nullptr);
            script(*dialog);
        });
    }

    // Declared before the override, which refers to it and must be destroyed first.
    platform::ScriptedModalShowService m_modal;
    platform::ScopedModalShowOverride m_modalOverride{m_modal};
};

// The three matches in "a.a.a" are at 0, 2 and 4. From the caret at 3 the first search finds 4,
// the second starts at that selection and wraps round to 0, and the third goes on to 2. All three
// ways in must reach the same dialog object, which is hidden between uses and not destroyed.
TEST_F(FindCommands, FindFromTheToolbarTheMenuAndCtrlFOpensTheWindowsFindDialog) {
    Type("a.a.a");
    Editor().SetSelStart(3);
    int shown = 0;
    auto findNext = [&](find::frmFindReplace& d) {
        ++shown;
        EXPECT_EQ(d.windowTitle(), "Find Next");
        EXPECT_FALSE(d.cmdReplace->isVisible());
        d.cboFindWhat->setEditText(QStringLiteral("a"));
        d.cmdFindNext->click();
    };
    WhenShown(findNext);
    Form().abUIControl->ClickTool(Tool("abStandardToolbar", "tbFind"));
    EXPECT_EQ(Selection(), std::make_pair(4, 1));
    find::frmFindReplace* dialog = Form().FindDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());

    WhenShown(findNext);
    Form().abUIControl->ClickTool(Tool("abSubMenuEdit", "mnuFind"));
    EXPECT_EQ(Selection(), std::make_pair(0, 1)) << "a new cycle began at the selection";

    m_keys.SetKeyDown(0x11);
    WhenShown(findNext);
    EXPECT_TRUE(m_host->Keystroke(KeyDown(0x46)));  // Ctrl+F
    m_keys.SetKeyDown(0x11, false);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Form().FindDialog(), dialog) << "one find dialog per window";
    EXPECT_EQ(Selection(), std::make_pair(2, 1));
    // The same word was searched three times and is listed once.
    EXPECT_EQ(Entries(*dialog->cboFindWhat), std::vector<QString>{"a"});
    // Finding must not create the process-wide dialog, which is there for Replace.
    EXPECT_EQ(find::frmFindReplace::LoadedDefault(), nullptr);
}

// Find Next has no dialog of its own to ask in: with neither a selection nor an earlier search it
// leaves the caret alone. Once "a" is selected at 2, the search moves to 4 and then round through
// 0, 2, 4 and 0, with no message at the wrap.
TEST_F(FindCommands, FindNextFromTheMenuAndF3KeepsWrappingWithoutAMessage) {
    Type("a.a.a");
    Editor().SetSelStart(3);
    Form().abUIControl->ClickTool(Tool("abSubMenuEdit", "mnuFindNext"));
    EXPECT_EQ(Selection(), std::make_pair(3, 0)) << "nothing to search for yet";
    Editor().SetSelStart(2);
    Editor().SetSelLength(1);  // the selection is what Find Next looks for
    Form().abUIControl->ClickTool(Tool("abSubMenuEdit", "mnuFindNext"));
    EXPECT_EQ(Selection(), std::make_pair(4, 1));
    std::vector<int> found;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(m_host->Keystroke(KeyDown(0x72)));  // F3
        found.push_back(Editor().SelStart());
    }
    EXPECT_EQ(found, (std::vector<int>{0, 2, 4, 0}));
    EXPECT_EQ(m_modal.Shown().size(), 0u) << "the dialog is not shown";
    EXPECT_EQ(m_boxes.Shown().size(), 0u);
}

// Replace All changes both matches, marks the note as unsaved and reports the end of the search
// once, in a box owned by the host's main window.
TEST_F(FindCommands, ReplaceUsesTheProcessWideDialogThatCleanUpUnloads) {
    Type("one two one");
    Editor().SetSelStart(0);
    WhenShown([&](find::frmFindReplace& d) {
        EXPECT_EQ(d.windowTitle(), "Find and Replace");
        EXPECT_TRUE(d.cmdReplaceAll->isVisible());
        d.cboFindWhat->setEditText(QStringLiteral("one"));
        d.cboReplaceWith->setEditText(QStringLiteral("1"));
        d.cmdReplaceAll->click();
    });
    Form().abUIControl->ClickTool(Tool("abSubMenuEdit", "mnuReplace"));
    EXPECT_EQ(Editor().Text(), "1 two 1");
    EXPECT_TRUE(m_controller->DoWeNeedToSaveChanges());
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, kFinished);
    EXPECT_EQ(m_boxes.Shown()[0].owner, m_host->WindowHandle32());
    EXPECT_EQ(Form().FindDialog(), nullptr) << "the window's find dialog is another object";
    ASSERT_NE(find::frmFindReplace::LoadedDefault(), nullptr);

    m_controller->CleanUp();
    EXPECT_EQ(find::frmFindReplace::LoadedDefault(), nullptr);
}

// The find dialog outlives a change of shape, so it must keep its text and options but not its
// place in the old note. The match at 45 lies far beyond the three characters of the second note,
// where a kept position would point outside the text.
TEST_F(FindCommands, TheFindDialogSearchesTheNoteOfAnotherShapeWithWhatItKept) {
    Type("a long first note with its match at the end: x");
    Editor().SetSelStart(0);
    WhenShown([&](find::frmFindReplace& d) {
        d.cboFindWhat->setEditText(QStringLiteral("x"));
        d.chkMatchCase->setChecked(true);
        d.cmdFindNext->click();
    });
    Form().ButtonFindClick();
    EXPECT_EQ(Editor().SelStart(), 45);

    // Queued for the question that the selection change raises about the typed note.
    m_boxes.QueueAnswer(7);  // No: the first note is not saved
    DrawingWindow().Select({&Shape(1)});
    Type("X x");
    Editor().SetSelStart(0);
    WhenShown([&](find::frmFindReplace& d) {
        EXPECT_EQ(d.cboFindWhat->currentText(), "x");
        EXPECT_TRUE(d.chkMatchCase->isChecked());
        d.cmdFindNext->click();
        EXPECT_EQ(Selection(), std::make_pair(2, 1));
        // With Match Case kept, the capital X at 0 does not count, so the second search comes back
        // to the same match at 2 and reports that the note has been searched through.
        d.cmdFindNext->click();
        EXPECT_EQ(Selection(), std::make_pair(2, 1));
    });
    Form().ButtonFindClick();
    // The last box is compared, because the question about saving the first note was shown before
    // it.
    EXPECT_EQ(m_boxes.Shown().back().text, kFinished);
}

}  // namespace
