// The find and replace dialog against the real notes editor, shown through
// the scripted modal service, its message boxes scripted.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QtTestApp.h"
#include "ScriptedPlatform.h"
#include "find/frmFindReplace.h"
#include "host/core/HostApplication.h"
#include "platform/editor/RichTextBox.h"
#include "platform/window/Twips.h"
#include "resources/StringTable.h"
#include "support/modGlobalConstants.h"

namespace {

using find::frmFindReplace;

// Message boxes are expected to name this window as their owner, so it must reach the dialog
// through the controller's host.
constexpr hostapi::WindowHandle kHostMainWindow = 4711;
// Finished() compares whole texts with this, so a change of wording in the dialog makes every
// count 0.
const QString kFinished = QStringLiteral("Jotlet has finished searching the document.");

// Stands for the add-in controller: the real substitute host behind it.
struct Controller : find::IFindController {
    std::shared_ptr<host::HostApplication> host = host::HostApplication::Create();
    // The host already exists here, because member initializers run before the constructor body.
    Controller() { host->SetMainWindowHandle(kHostMainWindow); }
    std::shared_ptr<hostapi::IApplication> VisioApplication() const override { return host; }
};

// Keeps the order of the list and any duplicates, so a comparison catches a repeated or misplaced
// history entry.
std::vector<QString> Entries(const QComboBox& box) {
    std::vector<QString> entries;
    for (int i = 0; i < box.count(); ++i) {
        entries.push_back(box.itemText(i));
    }
    return entries;
}

// Changes only the edit line, as typing would, and adds nothing to the list; entries can then come
// only from the dialog itself.
void SetText(QComboBox& box, const QString& text) {
    box.setEditText(text);
}

class FindReplaceDialog : public ::testing::Test {
  protected:
    void SetUp() override { modGlobalConstants::g_sAppTitle = resources::LoadResString(101); }
    // The default dialog is shared by the whole process, so it is dropped here lest its history
    // reach the next test.
    void TearDown() override { frmFindReplace::UnloadDefault(); }

    // The text goes in first and the length last, since a position is clamped to the text present
    // and a new start clears the selection.
    void Note(const QString& text, int selStart, int selLength = 0) {
        editor.SetText(text);
        editor.SetSelStart(selStart);
        editor.SetSelLength(selLength);
    }
    // Shows `dialog` for the editor and lets `script` work it.
    void Show(frmFindReplace& shownDialog, bool showReplace,
              const std::function<void(frmFindReplace&)>& script) {
        // The script is queued before Display, which runs it while the dialog is up and returns
        // only afterwards; that is why capturing by reference works. A failed ASSERT in here
        // leaves the lambda only, not the test.
        modal.QueueScript([&](QDialog& shown) {
            ASSERT_EQ(&shown, &shownDialog);
            script(shownDialog);
        });
        shownDialog.Display(controller, editor, showReplace, false);
        // A script left in the queue would mean that the dialog was never shown and that none of
        // the checks inside it ran.
        EXPECT_EQ(modal.PendingScripts(), 0u);
        EXPECT_FALSE(shownDialog.isVisible());
    }
    std::pair<int, int> Selection() const { return {editor.SelStart(), editor.SelLength()}; }
    // Counts only the end-of-search message; comparing it with the number of boxes shown reveals
    // any other box.
    int Finished() const {
        int n = 0;
        for (const auto& box : boxes.Shown()) {
            n += box.text == kFinished ? 1 : 0;
        }
        return n;
    }

    // Declared ahead of the references taken from it, and ahead of the editor and the dialog, so
    // that it is still there when they are destroyed.
    testcommon::ScriptedPlatform scripted{testcommon::ScriptedPlatform::kModalShow |
                                          testcommon::ScriptedPlatform::kMessageBoxes |
                                          testcommon::ScriptedPlatform::kMousePointer};
    platform::ScriptedModalShowService& modal = scripted.Dialogs();
    platform::ScriptedMessageBoxService& boxes = scripted.Boxes();
    platform::ScriptedMousePointerService& pointer = scripted.Pointer();
    Controller controller;
    platform::RichTextBox editor;
    frmFindReplace dialog;
};

TEST_F(FindReplaceDialog, LayoutCaptionsTabOrderAndTheReplaceControls) {
    // The same dialog is shown both ways, so the second pass also checks that the replace controls
    // are hidden again.
    for (bool showReplace : {true, false}) {
        SCOPED_TRACE(showReplace ? "replace" : "find");
        // The checks run inside the script because isVisible() is true for a child only while its
        // dialog is showing.
        Show(dialog, showReplace, [&](frmFindReplace& d) {
            EXPECT_EQ(d.windowTitle(), showReplace ? "Find and Replace" : "Find Next");
            EXPECT_EQ(d.lblFindWhat->text(), "&Find what:");
            EXPECT_EQ(d.lblReplaceWith->text(), "&Replace with:");
            EXPECT_EQ(d.chkMatchCase->text(), "&Match case");
            EXPECT_EQ(d.chkFindWholeWords->text(), "Find &whole words only");
            EXPECT_EQ(d.cmdReplace->text(), "Replace");
            EXPECT_EQ(d.cmdReplaceAll->text(), "Replace All");
            EXPECT_EQ(d.cmdFindNext->text(), "Find Next");
            EXPECT_EQ(d.cmdCancel->text(), "Cancel");
            EXPECT_EQ(d.lblFindWhat->buddy(), d.cboFindWhat);
            EXPECT_EQ(d.lblReplaceWith->buddy(), d.cboReplaceWith);
            EXPECT_TRUE(d.cmdFindNext->isDefault());
            for (QWidget* w :
                 {static_cast<QWidget*>(d.lblReplaceWith), static_cast<QWidget*>(d.cboReplaceWith),
                  static_cast<QWidget*>(d.cmdReplace), static_cast<QWidget*>(d.cmdReplaceAll)}) {
                EXPECT_EQ(w->isVisible(), showReplace) << w->objectName().toStdString();
            }
            EXPECT_TRUE(d.cboFindWhat->isEditable());
            EXPECT_EQ(d.cboFindWhat->insertPolicy(), QComboBox::NoInsert);

            // Left, top, width and height are converted one by one, each with its own rounding. At
            // 96 dots per inch 15 twips make a pixel, so a width of 5385 is 359 pixels.
            auto twips = [&](int l, int t, int w, int h) {
                return QRect(platform::TwipsToPixels(d, l), platform::TwipsToPixels(d, t),
                             platform::TwipsToPixels(d, w), platform::TwipsToPixels(d, h));
            };
            EXPECT_EQ(d.size(),
                      QSize(platform::TwipsToPixels(d, 5385), platform::TwipsToPixels(d, 2265)))
                << "the same size with or without the replace controls";
            // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
            EXPECT_EQ(d.minimumSize(), d.maximumSize());
            EXPECT_EQ(d.lblFindWhat->geometry(), twips(120, 150, 1215, 255));
            EXPECT_EQ(d.lblReplaceWith->geometry(), twips(120, 650, 1215, 255));
            EXPECT_EQ(d.cboFindWhat->geometry(), twips(1440, 120, 3855, 315));
            EXPECT_EQ(d.cboReplaceWith->geometry(), twips(1440, 600, 3855, 315));
            EXPECT_EQ(d.chkMatchCase->geometry(), twips(120, 1080, 1815, 495));
            EXPECT_EQ(d.chkFindWholeWords->geometry(), twips(2640, 1080, 2295, 495));
            EXPECT_EQ(d.cmdReplace->geometry(), twips(600, 1800, 1095, 375));
            EXPECT_EQ(d.cmdReplaceAll->geometry(), twips(1800, 1800, 1095, 375));
            EXPECT_EQ(d.cmdFindNext->geometry(), twips(3000, 1800, 1095, 375));
            EXPECT_EQ(d.cmdCancel->geometry(), twips(4200, 1800, 1095, 375));
            EXPECT_EQ(d.Line1->geometry().top(), platform::TwipsToPixels(d, 1680));
            // 15 twips below the first line, which is one pixel at 96 dots per inch.
            EXPECT_EQ(d.Line2->geometry().top(), platform::TwipsToPixels(d, 1695));
            EXPECT_EQ(d.Line1->geometry().width(), platform::TwipsToPixels(d, 5160));

            // Tab order: the boxes, the check boxes, then the buttons left to right.
            const std::vector<QWidget*> order = {
                d.cboFindWhat, d.cboReplaceWith, d.chkMatchCase, d.chkFindWholeWords,
                d.cmdReplace,  d.cmdReplaceAll,  d.cmdFindNext,  d.cmdCancel};
            QWidget* w = d.cboFindWhat;
            for (std::size_t i = 1; i < order.size(); ++i) {
                // The focus chain also holds labels and the inner parts of the combo boxes, so the
                // walk skips whatever is not in the list. The chain is a ring, so the walk always
                // comes to a listed widget; hidden controls stay in it, and one order serves both
                // passes.
                do {
                    w = w->nextInFocusChain();
                } while (std::find(order.begin(), order.end(), w) == order.end());
                EXPECT_EQ(w, order[i]) << "after " << order[i - 1]->objectName().toStdString();
            }
        });
    }
}

struct ButtonCase {
    const char* name;
    const char16_t* text;
    int caret;
    const char16_t* pattern;  // nullptr: the box is left untouched
    bool matchCase;
    bool wholeWords;
    // The selection after each click of Find Next, and whether that click
    // ended the cycle with the message.
    std::vector<std::tuple<int, int, bool>> clicks;
};

// In "a.a.a" from 3 the clicks select 4, 0 and 2; the fourth shows the message and selects the
// match at 2 again. The next cycle begins after that match, at 3, so the fifth click finds 4. With
// an empty find text there is no last match yet, and the selection becomes position 0, length 0,
// though the caret stood at 1.
const ButtonCase kButtonCases[] = {
    {"five_characters_from_3",
     u"a.a.a",
     3,
     u"a",
     false,
     false,
     {{4, 1, false}, {0, 1, false}, {2, 1, false}, {2, 1, true}, {4, 1, false}}},
    {"begun_at_0_ends_without_wrapping",
     u"a.a.a",
     0,
     u"a",
     false,
     false,
     {{0, 1, false}, {2, 1, false}, {4, 1, false}, {4, 1, true}, {0, 1, false}}},
    {"both_boxes_ticked",
     u"Cats Catsy cats Cats",
     0,
     u"Cats",
     true,
     true,
     {{0, 4, false}, {16, 4, false}, {16, 4, true}}},
    {"empty_note", u"", 0, u"a", false, false, {{0, 0, true}, {0, 0, true}}},
    // Regression: an empty find text matched everywhere.
    {"empty_find_text_finds_nothing", u"aaa", 1, nullptr, false, false, {{0, 0, true}}},
};

TEST_F(FindReplaceDialog, FindNextButtonCyclesThroughTheNoteAndReportsTheEnd) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.name);
        // A dialog keeps its history, check boxes and last match between showings, so each case
        // gets its own; the boxes are cleared so that Finished() counts from 0.
        frmFindReplace fresh;
        boxes.Clear();
        Note(QString::fromUtf16(c.text), c.caret);
        Show(fresh, false, [&](frmFindReplace& d) {
            // An untouched box leaves Find Next enabled, whereas emptying a filled one disables
            // it, and click() does nothing on a disabled button.
            if (c.pattern) {
                SetText(*d.cboFindWhat, QString::fromUtf16(c.pattern));
            }
            d.chkMatchCase->setChecked(c.matchCase);
            d.chkFindWholeWords->setChecked(c.wholeWords);
            int messages = 0;
            for (const auto& [start, length, ends] : c.clicks) {
                d.cmdFindNext->click();
                EXPECT_EQ(Selection(), std::make_pair(start, length));
                messages += ends ? 1 : 0;
                // The count runs on over the clicks, so a message that comes too early fails at
                // the very click that showed it.
                EXPECT_EQ(Finished(), messages);
            }
        });
        // Has to be an ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(boxes.Shown().empty());
        const auto& box = boxes.Shown().back();
        EXPECT_EQ(box.style, 64) << "OK with the information icon";
        EXPECT_EQ(box.title, "Jotlet");
        // The owner is the main window of the host, not the find dialog.
        EXPECT_EQ(box.owner, kHostMainWindow);
        EXPECT_EQ(boxes.Shown().size(), static_cast<std::size_t>(Finished()))
            << "no other box (an error report)";
    }
}

TEST_F(FindReplaceDialog, TheHistoryIsCaseSensitiveAndKeepsOneEntryPerText) {
    Note(QStringLiteral("Word and word"), 0, 4);
    Show(dialog, false, [&](frmFindReplace& d) {
        EXPECT_EQ(d.cboFindWhat->currentText(), "Word") << "seeded from the selection";
        d.cmdFindNext->click();
        // Case is ignored here, so "Word" finds "word" at 9; the selected word at 0 is passed over
        // at first.
        EXPECT_EQ(Selection(), std::make_pair(9, 4));
    });
    // The lower-case word found is still selected: it is another entry.
    Show(dialog, false, [&](frmFindReplace& d) {
        EXPECT_EQ(d.cboFindWhat->currentText(), "word");
        // The two differ only in case, so a history that ignored case would hold one entry here.
        EXPECT_EQ(Entries(*d.cboFindWhat), (std::vector<QString>{"Word", "word"}));
        d.cmdFindNext->click();  // wraps to "Word"
        d.cmdFindNext->click();  // "word" again
        EXPECT_EQ(Entries(*d.cboFindWhat), (std::vector<QString>{"Word", "word"}));
        EXPECT_EQ(d.cboFindWhat->currentIndex(), 1);
        d.chkMatchCase->setChecked(true);
        // This text is typed but never searched for, so it must not enter the history; the last
        // check of the test confirms that.
        SetText(*d.cboFindWhat, QStringLiteral("and"));
        d.cmdCancel->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), d.cboFindWhat) << "the next showing starts in the find box";
    });
    // Cancel keeps the texts and boxes; a text equal to an entry selects it.
    Note(QStringLiteral("Word and word"), 0, 4);
    Show(dialog, false, [&](frmFindReplace& d) {
        EXPECT_TRUE(d.chkMatchCase->isChecked());
        // Index 0 and not 1: the seed "Word" has to pick its entry by exact case.
        EXPECT_EQ(d.cboFindWhat->currentIndex(), 0);
        EXPECT_EQ(d.cboFindWhat->currentText(), "Word");
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Entries(*dialog.cboFindWhat), (std::vector<QString>{"Word", "word"}));
}

TEST_F(FindReplaceDialog, ReplaceReplacesASelectionAndOnlySearchesWithoutOne) {
    Note(QStringLiteral("one two one"), 0);
    Show(dialog, true, [&](frmFindReplace& d) {
        SetText(*d.cboFindWhat, QStringLiteral("one"));
        SetText(*d.cboReplaceWith, QStringLiteral("1"));
        // With nothing selected the first click only selects the match at 0 to 3; the second one
        // replaces it and leaves the caret at 1, right after the "1".
        d.cmdReplace->click();
        EXPECT_EQ(editor.Text(), "one two one");
        EXPECT_EQ(Selection(), std::make_pair(0, 3));
        EXPECT_EQ(d.cboReplaceWith->count(), 0) << "a search only: no history";
        d.cmdReplace->click();
        EXPECT_EQ(editor.Text(), "1 two one");
        EXPECT_EQ(Selection(), std::make_pair(1, 0));
        // The same pair of clicks again: one finds the "one" at 6, the other replaces it. The
        // replacement text is used twice but stays a single history entry.
        d.cmdReplace->click();
        d.cmdReplace->click();
        EXPECT_EQ(editor.Text(), "1 two 1");
        EXPECT_EQ(Entries(*d.cboReplaceWith), (std::vector<QString>{"1"}));
        // A selection that is no match is replaced all the same.
        editor.SetSelStart(2);
        editor.SetSelLength(3);
        d.cmdReplace->click();
        EXPECT_EQ(editor.Text(), "1 1 1");
    });
    EXPECT_EQ(boxes.Shown().size(), 0u);
}

TEST_F(FindReplaceDialog, ReplaceAllReplacesEachOccurrenceOnceInOneUndoStep) {
    // The caret stands after the first letter, yet all three are replaced.
    Note(QStringLiteral("aaa"), 1);
    editor.Document()->clearUndoRedoStacks();
    Show(dialog, true, [&](frmFindReplace& d) {
        SetText(*d.cboFindWhat, QStringLiteral("a"));
        SetText(*d.cboReplaceWith, QStringLiteral("aa"));
        d.cmdReplaceAll->click();
        EXPECT_EQ(editor.Text(), "aaaaaa");
        EXPECT_EQ(Finished(), 1);
        EXPECT_EQ(Entries(*d.cboReplaceWith), (std::vector<QString>{"aa"}));
        // The hourglass has to be followed by the default pointer, or the user would be left with
        // a busy pointer.
        EXPECT_EQ(pointer.Log(), (std::vector<int>{platform::vbHourglass, platform::vbDefault}));
        // Regression: an empty find text made Replace All run for ever.
        SetText(*d.cboFindWhat, QString());
        d.cmdReplaceAll->click();
        EXPECT_EQ(editor.Text(), "aaaaaa");
        EXPECT_EQ(Finished(), 2);
    });
    // A single undo reaches "aaa" only if the run with the empty find text left no undo step of
    // its own on top.
    editor.Document()->undo();
    EXPECT_EQ(editor.Text(), "aaa") << "one undo gives back the note as it was";
}

TEST_F(FindReplaceDialog, TheButtonsFollowTheTextsOfTheBoxes) {
    Note(QStringLiteral("text"), 0);
    Show(dialog, true, [&](frmFindReplace& d) {
        for (QPushButton* b : {d.cmdReplace, d.cmdReplaceAll, d.cmdFindNext, d.cmdCancel}) {
            EXPECT_TRUE(b->isEnabled()) << "all start enabled";
        }
        // The box starts out empty, and the buttons react to a change of its text; typing a letter
        // and deleting it makes the box empty by way of a change.
        QTest::keyClicks(d.cboReplaceWith->lineEdit(), QStringLiteral("x"));
        QTest::keyClick(d.cboReplaceWith->lineEdit(), Qt::Key_Backspace);
        EXPECT_FALSE(d.cmdReplace->isEnabled());
        EXPECT_FALSE(d.cmdReplaceAll->isEnabled());
        EXPECT_TRUE(d.cmdFindNext->isEnabled());
        QTest::keyClicks(d.cboReplaceWith->lineEdit(), QStringLiteral("y"));
        EXPECT_TRUE(d.cmdReplace->isEnabled());
        EXPECT_TRUE(d.cmdReplaceAll->isEnabled());
        SetText(*d.cboFindWhat, QStringLiteral("t"));
        // Emptying a box that is already empty would be no change at all, so the "t" is set first.
        SetText(*d.cboFindWhat, QString());
        EXPECT_FALSE(d.cmdFindNext->isEnabled());
        // Find Next follows the find box alone, and the two replace buttons follow the replace box
        // alone.
        EXPECT_TRUE(d.cmdReplace->isEnabled());
    });
}

TEST_F(FindReplaceDialog, TheFindAndReplaceDialogsKeepTheirOwnHistories) {
    Note(QStringLiteral("alpha beta"), 0);
    frmFindReplace& replace = frmFindReplace::Default();
    // Repeated calls hand out the same dialog until it is unloaded.
    EXPECT_EQ(&frmFindReplace::Default(), &replace);
    Show(replace, true, [&](frmFindReplace& d) {
        SetText(*d.cboFindWhat, QStringLiteral("alpha"));
        d.cmdFindNext->click();
    });
    editor.SetSelStart(0);  // nothing selected to seed the find dialog with
    Show(dialog, false, [&](frmFindReplace& d) {
        EXPECT_EQ(d.cboFindWhat->findText(QStringLiteral("alpha")), -1);
        SetText(*d.cboFindWhat, QStringLiteral("beta"));
        d.cmdFindNext->click();
    });
    // Both histories are read before the unloading below, after which `replace` must no longer be
    // used.
    EXPECT_EQ(Entries(*replace.cboFindWhat), (std::vector<QString>{"alpha"}));
    EXPECT_EQ(Entries(*dialog.cboFindWhat), (std::vector<QString>{"beta"}));
    frmFindReplace::UnloadDefault();
    // Asks for the default dialog without creating one, unlike Default(), which makes a new one on
    // the next line.
    EXPECT_EQ(frmFindReplace::LoadedDefault(), nullptr);
    EXPECT_EQ(frmFindReplace::Default().cboFindWhat->count(), 0) << "a new replace dialog";
}

// Regression: the last match and the end bound were used as they stood in a
// note that had since become shorter.
TEST_F(FindReplaceDialog, ANoteThatBecameShorterIsSearchedWithinItsText) {
    Note(QStringLiteral("xxxxxxxxxa"), 9);
    Show(dialog, false, [&](frmFindReplace& d) {
        SetText(*d.cboFindWhat, QStringLiteral("a"));
        d.cmdFindNext->click();
        EXPECT_EQ(Selection(), std::make_pair(9, 1));
        // The text changes while the dialog is open, so the match at 9 and the cycle begun there
        // now lie past the end of a note of two characters.
        editor.SetText(QStringLiteral("ab"));
        d.cmdFindNext->click();
        EXPECT_EQ(Selection(), std::make_pair(0, 1));
        d.cmdFindNext->click();
        EXPECT_EQ(Finished(), 1);
        EXPECT_EQ(Selection(), std::make_pair(0, 1));
        // The last match was at 0 with length 1; in an empty note that length has to shrink to 0.
        editor.SetText(QString());
        d.cmdFindNext->click();
        EXPECT_EQ(Selection(), std::make_pair(0, 0));
    });
    // An error while searching the shortened note would show a box of its own and make the two
    // numbers differ.
    EXPECT_EQ(boxes.Shown().size(), static_cast<std::size_t>(Finished()));
}

TEST_F(FindReplaceDialog, FindNextWithoutShowingSeedsAndBeginsACycleAtTheCaret) {
    Note(QStringLiteral("a.a.a"), 2, 1);
    // The last argument makes Display take over the selection and begin the cycle without showing
    // anything, so no script is queued.
    dialog.Display(controller, editor, false, true);
    EXPECT_EQ(modal.Shown().size(), 0u) << "not shown";
    EXPECT_EQ(dialog.cboFindWhat->currentText(), "a");
    EXPECT_EQ(dialog.Search().Origin(), 2);
    // The origin is 2, the start of the selected "a", but that match is passed over: the search
    // gives 4 and then wraps to 0. The cycle has not ended yet, so there is no message.
    EXPECT_EQ(dialog.FindNext(), 4);
    EXPECT_EQ(dialog.FindNext(), 0);
    EXPECT_EQ(boxes.Shown().size(), 0u);
}

}  // namespace
