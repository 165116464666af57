// The Spelling and About commands of the real notes window, with the real
// checker and the dictionaries the build puts beside the add-in.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "AddinTestSupport.h"
#include "about/frmAbout.h"
#include "platform/editor/RichTextBox.h"
#include "platform/shell/Shell.h"
#include "platform/spell/SpellChecker.h"
#include "platform/spell/SpellMarks.h"
#include "platform/window/WindowRegistry.h"
#include "resources/StringTable.h"
#include "support/modHtmlHelpFunctions.h"

using addintest::AddinFixture;

namespace {

// Runs the spelling command and the about box of an opened notes window, with dialogs answered by
// queued scripts and message boxes kept for reading. SetUp redirects the user data folder and the
// program folder before a test opens the window, so the checker works on the built dictionaries
// and a temporary folder. Tests either swap in a scripted checker or shell for their own scope, or
// queue a script that presses the dialog's buttons, and then compare the editor, the stored
// formula and the last message.
class SpellingFixture : public AddinFixture {
  protected:
    void SetUp() override {
        AddinFixture::SetUp();
        ASSERT_TRUE(m_data.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        modHtmlHelpFunctions::SetProgramFileFolder(QStringLiteral(JOTLET_BUILD_DIR "/bin/addons"));
    }
    void TearDown() override {
        modHtmlHelpFunctions::SetProgramFileFolder(QString());
        qputenv("XDG_DATA_HOME", m_oldDataHome);
        AddinFixture::TearDown();
    }
    void Click(QDialog& dialog, const char* name) {
        dialog.findChild<QPushButton*>(QLatin1String(name))->click();
    }
    // Gives an empty string when no box has been shown, so a missing message fails the comparison
    // instead of reading from an empty list.
    QString LastMessage() {
        return m_boxes.Shown().empty() ? QString() : m_boxes.Shown().back().text;
    }

    QTemporaryDir m_data;
    QByteArray m_oldDataHome;
    platform::ScriptedModalShowService m_modal;
    // Holds a reference to m_modal and so must be declared after it: members go in reverse order,
    // which ends the override before the service is destroyed.
    platform::ScopedModalShowOverride m_modalOverride{m_modal};
};

}  // namespace

TEST_F(SpellingFixture, SavesTheNoteFirstHandsOverTheEditorAndEndsWith1501) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    // No edit is pending here. Without this check, the formula found during the spelling check
    // could come from an ordinary save of changes.
    ASSERT_FALSE(m_controller->DoWeNeedToSaveChanges());
    platform::ScriptedSpellChecker checker;
    platform::ScopedSpellCheckerOverride useChecker(checker);
    checker.OnCheck([&] {
        EXPECT_FALSE(Tool("abSubMenuTools", "mnuSpellCheck").Enabled());
        EXPECT_EQ(m_pointer.MousePointer(), platform::vbHourglass);
        // Stored before the check, although nothing had changed.
        EXPECT_FALSE(StoredFormula(Shape(0), 1).empty());
    });
    // The handler is called directly, so the test switches the tool off itself; the handler is
    // expected to switch it on again when the check ends.
    Tool("abSubMenuTools", "mnuSpellCheck").SetEnabled(false);
    Form().ButtonSpellCheckerClick();
    ASSERT_EQ(checker.Log().size(), 6u);
    // The expected handle is narrowed to a signed 32-bit number, so one with the top bit set, such
    // as 0x80000000, would be compared as -2147483648.
    EXPECT_EQ(checker.Log()[0].second.toLongLong(),
              static_cast<qint32>(platform::HandleOf(Form().txtCurrentNote)));
    EXPECT_EQ(checker.Log()[1].second.toString(),
              QStringLiteral(JOTLET_BUILD_DIR "/bin/addons/tarnDict_AE.DCT"));
    EXPECT_TRUE(Tool("abSubMenuTools", "mnuSpellCheck").Enabled());
    EXPECT_EQ(m_pointer.MousePointer(), platform::vbDefault);
    EXPECT_EQ(LastMessage(), resources::LoadResString(1501));
}

TEST_F(SpellingFixture, CorrectionsGoIntoTheEditorAndAddedWordsOutliveTheAddin) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("Teh Zorblax note");
    // Must be queued before the click that opens the dialog. Pressing change replaces the first
    // word and moves the selection to the next unknown one; add accepts that word and ends the
    // check.
    m_modal.QueueScript([&](QDialog& dialog) {
        EXPECT_EQ(Form().txtCurrentNote->SelText(), "Teh");
        dialog.findChild<QLineEdit*>("changeTo")->setText("The");
        Click(dialog, "change");
        EXPECT_EQ(Form().txtCurrentNote->SelText(), "Zorblax");
        Click(dialog, "add");
    });
    Form().ButtonSpellCheckerClick();
    // Proves that the dialog opened and the expectations inside the script ran.
    EXPECT_EQ(m_modal.PendingScripts(), 0u);
    EXPECT_EQ(Form().txtCurrentNote->Text(), "The Zorblax note");
    EXPECT_EQ(LastMessage(), resources::LoadResString(1501));
    EXPECT_EQ(StoredFormula(Shape(0), 1).find("The Zorblax"), std::string::npos);  // editor only

    // The add-in started again knows the added word: no dialog at all.
    m_controller.reset();
    // The first run ended with the same message, which would otherwise satisfy the check after the
    // second run.
    m_boxes.Clear();
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(1)});
    Type("Zorblax");
    Form().ButtonSpellCheckerClick();
    // The one dialog counted is that of the first run; a second would make it two.
    EXPECT_EQ(m_modal.Shown().size(), 1u);
    EXPECT_EQ(LastMessage(), resources::LoadResString(1501));
}

TEST_F(SpellingFixture, AMissingDictionaryIsNamedAndTheCommandComesBack) {
    QTemporaryDir empty;
    modHtmlHelpFunctions::SetProgramFileFolder(empty.path());
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("Anything");
    Form().ButtonSpellCheckerClick();
    EXPECT_TRUE(LastMessage().contains("tarnDict_AE.DCT")) << LastMessage().toStdString();
    EXPECT_TRUE(Tool("abSubMenuTools", "mnuSpellCheck").Enabled());
    EXPECT_EQ(m_pointer.MousePointer(), platform::vbDefault);
}

TEST_F(SpellingFixture, MarksAreNeverPartOfTheNote) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    Type("A note");
    QCoreApplication::processEvents();
    const std::string before = Form().txtCurrentNote->TextRTF();
    Type(" wrld");
    QCoreApplication::processEvents();
    // The marks are there, drawn over the text.
    const auto* marks = Form().txtCurrentNote->findChild<platform::SpellMarks*>();
    ASSERT_NE(marks, nullptr);
    bool marked = false;
    // Marks are start and length pairs into the plain text. In "A note wrld" the wrong word starts
    // at 7 and has length 4.
    for (const auto& [start, length] : marks->Marks()) {
        marked |= Form().txtCurrentNote->Text().mid(start, length) == "wrld";
    }
    EXPECT_TRUE(marked);
    std::string after = Form().txtCurrentNote->TextRTF();
    const auto at = after.find(" wrld");
    ASSERT_NE(at, std::string::npos);
    // Removes the five typed characters, space included. Any formatting left by the marks would
    // keep the two texts different.
    after.erase(at, 5);
    EXPECT_EQ(after, before);
}

TEST_F(SpellingFixture, AboutShowsTheBuildAndItsLinksOpenOnceEach) {
    OpenAndDisplay();
    platform::ScriptedShellService shell;
    platform::ScopedShellOverride useShell(shell);
    m_modal.QueueScript([&](QDialog& dialog) {
        auto& box = static_cast<about::frmAbout&>(dialog);
        EXPECT_EQ(box.lblTitle->text(), "Jotlet 2003 (Build 11.0.1058)");
        QTest::mouseClick(box.lblMarketingMessageLink1, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        box.cmdOK->click();
    });
    Form().ButtonAboutClick();
    EXPECT_EQ(m_modal.Shown(), std::vector<QString>{resources::LoadResString(201)});
    EXPECT_EQ(shell.opened, std::vector<QString>{"http://" + resources::LoadResString(1801)});
}
