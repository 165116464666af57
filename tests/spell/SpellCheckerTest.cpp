/*
 * Tests spell checking from the bottom up: which words are picked from a text, the dictionary, the
 * session that walks an editor, the marks drawn while typing, and the checker with its dialog.
 * SpellDictionary decides whether a word is known, SpellSession and SpellMarks apply that to a
 * RichTextBox, and QtSpellChecker is driven by properties and shows the dialog. SpellCheckActivity
 * is shared state: while it is set as running, the marks disappear.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <functional>

#include "QtTestApp.h"
#include "SpellTestSupport.h"
#include "base/RuntimeError.h"
#include "platform/editor/RichTextBox.h"
#include "platform/pump/ModalShow.h"
#include "platform/spell/SpellChecker.h"
#include "platform/spell/SpellDialog.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/spell/SpellMarks.h"
#include "platform/spell/SpellSession.h"
#include "platform/window/WindowRegistry.h"

using namespace platform;

namespace {

// Turns the spans back into text so that a failing case prints words. The offsets count QString's
// UTF-16 units, so they must be applied to the same string that was passed in.
QStringList Words(const QString& text) {
    QStringList words;
    for (const WordSpan& w : SpellDictionary::WordsToCheck(text)) {
        words << text.mid(w.start, w.length);
    }
    return words;
}

// Characters of the editor's text in a given format, e.g. bold.
bool AllOf(RichTextBox& box, int start, int length,
           const std::function<bool(const QTextCharFormat&)>& test) {
    for (int i = start; i < start + length; ++i) {
        QTextCursor c(box.Document());
        // charFormat() describes the character before the cursor, hence i + 1: for start 4 and
        // length 5 the cursor stands at 5 to 9 and reads characters 4 to 8.
        c.setPosition(i + 1);
        if (!test(c.charFormat())) {
            return false;
        }
    }
    return true;
}

// The marked words of the editor, as text. Marks are drawn over the text,
// never set in its layout.
QStringList Marked(const SpellMarks& marks, RichTextBox& box) {
    for (QTextBlock b = box.Document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_TRUE(b.layout()->formats().isEmpty());
    }
    QStringList marked;
    const QString text = box.Text();
    // Marks are pairs of start and length within box.Text().
    for (const auto& [start, length] : marks.Marks()) {
        marked << text.mid(start, length);
    }
    return marked;
}

// The name is the button's object name, not its caption. It has to match, as findChild returns
// null otherwise.
void Click(QDialog& dialog, const char* name) {
    dialog.findChild<QPushButton*>(QLatin1String(name))->click();
}

}  // namespace

TEST(SpellWords, WhatIsChecked) {
    // The rows fix what counts as a word: an apostrophe stays inside, a hyphen splits. Words with
    // digits or underscores, words in capitals, web addresses and mail addresses are left out,
    // while the single capital "I" is kept.
    struct Case {
        const char* text;
        QStringList words;
    } cases[] = {
        {"Hello wrld", {"Hello", "wrld"}},
        {"don't stop", {"don't", "stop"}},
        {"abc123 R2D2 x_y", {}},
        {"NASA and IBM run", {"and", "run"}},
        {"I am", {"I", "am"}},
        {"see http://exmple.org/pge or www.exmple.org", {"see", "or"}},
        {"mail me@exmple.org now", {"mail", "now"}},
        {"Straße und Grüße", {"Straße", "und", "Grüße"}},
        {"well-known, (quoted) word.", {"well", "known", "quoted", "word"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Words(QString::fromUtf8(c.text)), c.words) << c.text;
    }
}

class SpellDictionaryTest : public SpellFiles {};

TEST_F(SpellDictionaryTest, KnowsWordsSuggestsAndKeepsAddedWordsForTheUser) {
    Write(CustomDictionary(), "Jotlet\n");
    {
        // The inner scope ends this dictionary before the next one is built, so what the second
        // knows must come from the files and not from memory.
        SpellDictionary dictionary(MainDictionary(), CustomDictionary());
        EXPECT_EQ(dictionary.Language(), "en_US");
        EXPECT_TRUE(dictionary.IsCorrect("hello"));
        EXPECT_TRUE(dictionary.IsCorrect("Jotlet"));
        EXPECT_FALSE(dictionary.IsCorrect("wrld"));
        EXPECT_TRUE(dictionary.Suggest("wrld").contains("world"));
        dictionary.IgnoreAll("qwzx");
        EXPECT_TRUE(dictionary.IsCorrect("qwzx"));
        EXPECT_FALSE(dictionary.IsCorrect("Zorblax"));
        dictionary.Add("Zorblax");
        EXPECT_TRUE(dictionary.IsCorrect("Zorblax"));
    }
    // A new session (the add-in started again) knows the added word, not the ignored one.
    SpellDictionary again(MainDictionary(), CustomDictionary());
    EXPECT_TRUE(again.IsCorrect("Zorblax"));
    EXPECT_FALSE(again.IsCorrect("qwzx"));
    QFile user(SpellDictionary::UserDictionaryPath());
    // The exact content also shows that neither the ignored word nor "Jotlet" from the custom
    // dictionary was copied into the user's file.
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), "Zorblax\n");
    // The custom dictionary beside the program is left as it was.
    QFile custom(CustomDictionary());
    ASSERT_TRUE(custom.open(QIODevice::ReadOnly));
    EXPECT_EQ(custom.readAll(), "Jotlet\n");
}

TEST_F(SpellDictionaryTest, AMissingDictionaryIsNamed) {
    try {
        SpellDictionary missing(Path("nothere.DCT"), CustomDictionary());
        FAIL() << "no error";
    } catch (const base::RuntimeError& e) {
        EXPECT_NE(e.Description().find("nothere.DCT"), std::string::npos) << e.Description();
    }
    // This time the file is there, but the language it names is not, so the message has to contain
    // the language.
    Write(MainDictionary(), "xx_NOWHERE\n");
    try {
        SpellDictionary missing(MainDictionary(), CustomDictionary());
        FAIL() << "no error";
    } catch (const base::RuntimeError& e) {
        EXPECT_NE(e.Description().find("xx_NOWHERE"), std::string::npos) << e.Description();
    }
}

// Builds a new dictionary for each test, so a word ignored in one test is unknown again in the
// next. It is held by shared_ptr, the form in which the sessions receive it.
class SpellSessionTest : public SpellFiles {
  protected:
    void SetUp() override {
        // Runs before the dictionary is built, because both dictionary paths come from the base
        // class.
        SpellFiles::SetUp();
        m_dictionary = std::make_shared<SpellDictionary>(MainDictionary(), CustomDictionary());
    }
    std::shared_ptr<SpellDictionary> m_dictionary;
};

TEST_F(SpellSessionTest, WalksFromTheStartAndKeepsTheFormatOfChangedWords) {
    RichTextBox box;
    box.SetTextRTF(R"({\rtf1\ansi The {\b\i wrld} is teh best. Teh end, teh wrld.})");
    box.SetSelStart(20);  // the walk starts at the start whatever the caret
    SpellSession session(box, m_dictionary);

    ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Word(), "wrld");
    // Next() selects the word it found in the editor itself: "wrld" starts at 4, after "The ".
    EXPECT_EQ(box.SelStart(), 4);
    EXPECT_EQ(box.SelLength(), 4);
    EXPECT_TRUE(session.Suggestions().contains("world"));
    session.Change("world");
    // The new word is one character longer than the old, so all five characters are checked for
    // bold italic.
    EXPECT_TRUE(AllOf(box, 4, 5, [](const QTextCharFormat& f) {
        return f.fontWeight() == QFont::Bold && f.fontItalic();
    }));

    ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Word(), "teh");
    EXPECT_EQ(session.Sentence(), "The world is teh best.");
    // Counted in the text as already changed: "The world is " has 13 characters, where with "wrld"
    // it would be 12.
    EXPECT_EQ(session.WordOffsetInSentence(), 13);
    session.ChangeAll("the");  // this one and the later "teh"; "Teh" differs in case

    ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Word(), "Teh");
    session.Ignore();
    ASSERT_TRUE(session.Next());
    // Change replaced the first "wrld" only, so the second is still reported. The "teh" before it
    // is not, since ChangeAll has already replaced it.
    EXPECT_EQ(session.Word(), "wrld");  // the plain one at the end
    // Makes the word known without touching the text, so the walk finds nothing more and the last
    // "wrld" stays.
    session.AddToDictionary();
    EXPECT_FALSE(session.Next());
    EXPECT_EQ(box.Text(), "The world is the best. Teh end, the wrld.");
}

TEST_F(SpellSessionTest, ChangeAllChangesEarlierOccurrencesToo) {
    RichTextBox box;
    box.SetText("abcx wrld abcx wrld abcx");
    SpellSession session(box, m_dictionary);
    ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Word(), "abcx");
    // Skips this one occurrence only; the next "abcx" is reported again.
    session.Ignore();
    ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Word(), "wrld");
    session.ChangeAll("world");
    EXPECT_EQ(box.Text(), "abcx world abcx world abcx");
    ASSERT_TRUE(session.Next());  // goes on after the word, not from the start
    // The longer word moves what follows: "world" covers 5 to 9, so the next "abcx" starts at 11
    // and not at 10. A walk begun anew would report 0.
    EXPECT_EQ(session.WordStart(), 11);
}

class SpellMarksTest : public SpellFiles {};

TEST_F(SpellMarksTest, MarksUnknownWordsAsTypedButNeverStoresThem) {
    RichTextBox marked;
    RichTextBox plain;
    SpellMarks marks(marked);
    marks.SetDictionaryFiles(MainDictionary(), CustomDictionary());
    ASSERT_TRUE(marks.Active());
    // Both boxes get the same text before the counters are connected, so loading is not counted.
    // The caret goes to the end because SetSelText inserts there.
    for (RichTextBox* box : {&marked, &plain}) {
        box->SetTextRTF(R"({\rtf1\ansi A good {\b note}.})");
        box->SetSelStart(box->TextLength());
    }
    int changes = 0;
    int plainChanges = 0;
    QObject::connect(&marked, &RichTextBox::Change, [&] { ++changes; });
    QObject::connect(&plain, &RichTextBox::Change, [&] { ++plainChanges; });
    for (RichTextBox* box : {&marked, &plain}) {
        box->SetSelText(" Speling");
        box->SetSelText(" mistaek");
    }
    // Lets the pending update of the marks run after an edit; the test does the same after each
    // new text.
    QCoreApplication::processEvents();
    EXPECT_EQ(Marked(marks, marked), QStringList({"Speling", "mistaek"}));
    EXPECT_EQ(changes, plainChanges);  // the typing only; marking changes no content
    // The marks must not leak into the RTF, which has to equal that of a box that never had any.
    EXPECT_EQ(marked.TextRTF(), plain.TextRTF());

    // A new note is marked too; turned off, nothing is marked.
    marked.SetTextRTF(R"({\rtf1\ansi Anothr note})");
    QCoreApplication::processEvents();
    EXPECT_EQ(Marked(marks, marked), QStringList({"Anothr"}));
    // Switching off and on shows in Marks() at once, with no events processed in between, and the
    // old marks return without an edit.
    marks.SetEnabled(false);
    EXPECT_TRUE(Marked(marks, marked).isEmpty());
    marks.SetEnabled(true);
    EXPECT_EQ(Marked(marks, marked), QStringList({"Anothr"}));

    // Not while a check with its own dialog runs.
    SpellCheckActivity::Instance().SetRunning(true);
    EXPECT_TRUE(Marked(marks, marked).isEmpty());
    // The instance is shared by the whole process, so leaving it running would hide the marks in
    // later tests.
    SpellCheckActivity::Instance().SetRunning(false);
    EXPECT_EQ(Marked(marks, marked), QStringList({"Anothr"}));
}

TEST_F(SpellMarksTest, ContextMenuCorrectsTheWordUnderThePointer) {
    RichTextBox box;
    box.resize(400, 200);
    SpellMarks marks(box);
    marks.SetDictionaryFiles(MainDictionary(), CustomDictionary());
    box.SetTextRTF(R"({\rtf1\ansi See {\i wrld} and qzxv.})");
    QCoreApplication::processEvents();
    // Position 5 lies inside "wrld", which starts at 4 and has 4 characters. Position 1 is in
    // "See", which is correct, so the start is -1.
    EXPECT_EQ(marks.MarkedWordAt(5), std::make_pair(4, 4));
    EXPECT_EQ(marks.MarkedWordAt(1).first, -1);

    QTextCursor at(box.Document());
    at.setPosition(5);
    // The menu is asked for by a point and not by a text position, so the point is taken from the
    // caret's rectangle inside the word.
    const QPoint point = box.Editor()->cursorRect(at).center();
    std::unique_ptr<QMenu> menu(marks.CreateContextMenu(point));
    QAction* world = nullptr;
    QAction* ignoreAll = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == "world")
            world = a;
        if (a->text() == "Ignore All")
            ignoreAll = a;
    }
    ASSERT_NE(world, nullptr);
    ASSERT_NE(ignoreAll, nullptr);
    // Triggering the action does the correction without the menu being shown.
    world->trigger();
    EXPECT_EQ(box.Text(), "See world and qzxv.");
    EXPECT_TRUE(AllOf(box, 4, 5, [](const QTextCharFormat& f) { return f.fontItalic(); }));

    // Position 15 refers to the corrected text: "world" moved "qzxv" to 14, so 15 is inside it.
    at.setPosition(15);
    std::unique_ptr<QMenu> second(marks.CreateContextMenu(box.Editor()->cursorRect(at).center()));
    for (QAction* a : second->actions()) {
        if (a->text() == "Ignore All")
            a->trigger();
    }
    // One word is corrected and the other ignored, so nothing is left to mark.
    EXPECT_TRUE(Marked(marks, box).isEmpty());
}

// Only a marked word really under the pointer has corrections: the nearest
// position to a point below the text or past a line's end is the last word's
// end, and no word is under the pointer there.
TEST_F(SpellMarksTest, ContextMenuOffersCorrectionsOnlyOnTheWordsGlyphs) {
    RichTextBox box;
    box.resize(400, 200);
    SpellMarks marks(box);
    marks.SetDictionaryFiles(MainDictionary(), CustomDictionary());
    box.SetTextRTF(R"({\rtf1\ansi A good wrld})");
    QCoreApplication::processEvents();
    QTextCursor at(box.Document());
    // "wrld" covers 7 to 10, so 8 is inside the word, while TextLength() is 11, just behind its
    // last letter.
    at.setPosition(8);
    const QRect inWord = box.Editor()->cursorRect(at);
    at.setPosition(box.TextLength());
    const QRect end = box.Editor()->cursorRect(at);
    struct Case {
        const char* name;
        QPoint point;
        bool corrections;
    };
    // The second point keeps the x of the word and changes only the height; the third keeps the
    // line's height and goes 40 pixels past its end. Each thus tests one direction alone.
    for (const Case& c : {Case{"on the word", inWord.center(), true},
                          Case{"below the text", QPoint(inWord.center().x(), 180), false},
                          Case{"past the line's end", end.center() + QPoint(40, 0), false}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMenu> menu(marks.CreateContextMenu(c.point));
        QAction* world = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == "world" || a->text() == "Ignore All") {
                world = a;
            }
        }
        EXPECT_EQ(world != nullptr, c.corrections);
    }
    // Building a menu must not change the text by itself.
    EXPECT_EQ(box.Text(), "A good wrld");
}

class SpellCheckerTest : public SpellFiles {
  protected:
    // Makes a checker ready for Check. The editor is passed as a window handle and not as a
    // pointer, so the box has to exist for as long as the checker is used. Properties can be set
    // again afterwards, as the test with the missing dictionary does.
    void Prepare(QtSpellChecker& checker, RichTextBox& box) {
        checker.SetProperty(SpellCheckerId::TextWindow,
                            static_cast<qint32>(HandleOf(box.Editor())));
        checker.SetProperty(SpellCheckerId::MainDictionary, MainDictionary());
        checker.SetProperty(SpellCheckerId::CustomDictionary, CustomDictionary());
        checker.SetProperty(SpellCheckerId::CheckOption45, true);
        checker.SetProperty(SpellCheckerId::CheckOption2, 0);
    }
};

TEST_F(SpellCheckerTest, ANoteWithoutErrorsEndsWithoutADialog) {
    RichTextBox box;
    box.SetText("Nothing is wrong here.");
    QtSpellChecker checker;
    Prepare(checker, box);
    ScriptedModalShowService modal;  // no script: showing a dialog would throw
    ScopedModalShowOverride useModal(modal);
    checker.Invoke(SpellCheckerId::Check);
    EXPECT_TRUE(modal.Shown().empty());
    EXPECT_EQ(box.Text(), "Nothing is wrong here.");
}

TEST_F(SpellCheckerTest, TheDialogWalksTheNoteAndWritesTheAnswers) {
    RichTextBox box;
    box.SetTextRTF(R"({\rtf1\ansi {\b Teh} wrld is qzxv.})");
    QtSpellChecker checker;
    Prepare(checker, box);
    ScriptedModalShowService modal;
    ScopedModalShowOverride useModal(modal);
    QStringList seen;
    // Runs inside Invoke, while the dialog is up. After each answer the session moves on and
    // selects the next unknown word, so seen collects "Teh", "wrld" and "qzxv" in turn.
    modal.QueueScript([&](QDialog& dialog) {
        auto* changeTo = dialog.findChild<QLineEdit*>("changeTo");
        seen << box.SelText();
        changeTo->setText("The");
        Click(dialog, "change");
        seen << box.SelText();
        // On arriving at a word the dialog fills the field with the first suggestion. The test
        // then overwrites it, so the result doesn't depend on what is suggested.
        EXPECT_EQ(dialog.findChild<QListWidget*>("suggestions")->item(0)->text(), changeTo->text());
        changeTo->setText("world");
        Click(dialog, "changeAll");
        seen << box.SelText();
        // Cancel ends the walk at "qzxv" but doesn't undo the answers already given, as the final
        // text shows.
        Click(dialog, "cancel");
    });
    checker.Invoke(SpellCheckerId::Check);
    // One dialog serves the whole walk; it is not shown again for each word.
    EXPECT_EQ(modal.Shown(), std::vector<QString>{"Spelling"});
    EXPECT_EQ(seen, QStringList({"Teh", "wrld", "qzxv"}));
    EXPECT_EQ(box.Text(), "The world is qzxv.");
    EXPECT_TRUE(
        AllOf(box, 0, 3, [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; }));
}

TEST_F(SpellCheckerTest, AMissingDictionaryIsAnErrorNamingIt) {
    RichTextBox box;
    box.SetText("Anything");
    QtSpellChecker checker;
    Prepare(checker, box);
    // Replaces the path set by Prepare, so only the main dictionary is missing.
    checker.SetProperty(SpellCheckerId::MainDictionary, Path("gone.DCT"));
    try {
        checker.Invoke(SpellCheckerId::Check);
        FAIL() << "no error";
    } catch (const base::RuntimeError& e) {
        EXPECT_NE(e.Description().find("gone.DCT"), std::string::npos);
    }
    // A check that fails must still clear the running state, or the marks in the editors would
    // stay hidden.
    EXPECT_FALSE(SpellCheckActivity::Instance().Running());
}
