#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <memory>
#include <utility>
#include <vector>

#include "QtTestApp.h"
#include "SpellTestSupport.h"
#include "platform/editor/RichTextBox.h"
#include "platform/spell/SpellChecker.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/spell/SpellMarks.h"

using namespace platform;

namespace {

using Marks = std::vector<std::pair<int, int>>;

// A note long enough that one slice cannot mark it: paragraphs of known
// words with one misspelt word ("teh") in each.
QString LongNote(int paragraphs) {
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        text += QStringLiteral(
            "The engineer checked the wiring of the pump station and the valve "
            "before the maintenance, and every note was readable by teh "
            "reviewers after the drawing was safe.\n");
    }
    return text;
}

// The marks a check of every word of the note gives, in the note's order.
Marks FullCheck(const QTextDocument& doc, const SpellDictionary& dictionary) {
    Marks marks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        for (const WordSpan& w : SpellDictionary::WordsToCheck(text)) {
            if (!dictionary.IsCorrect(text.mid(w.start, w.length))) {
                marks.emplace_back(b.position() + w.start, w.length);
            }
        }
    }
    return marks;
}

void RunUntilMarked(SpellMarks& marks) {
    for (int i = 0; i < 100000 && marks.Checking(); ++i) {
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(marks.Checking());
}

class SpellMarksPassTest : public SpellFiles {
  protected:
    void SetUp() override {
        SpellFiles::SetUp();
        box = std::make_unique<RichTextBox>();
        box->resize(500, 300);
        box->show();
        marks = new SpellMarks(*box);
        marks->SetDictionaryFiles(MainDictionary(), CustomDictionary());
        dictionary = SpellDictionary::Shared(MainDictionary(), CustomDictionary());
        QObject::connect(box.get(), &RichTextBox::Change, [this] { ++changes; });
    }
    void TearDown() override {
        box.reset();
        SpellFiles::TearDown();
    }

    // Shows a note as the notes window does, and lets the event loop run once.
    void Show(const QString& text) {
        box->SetText(text);
        changes = 0;
        QCoreApplication::processEvents();
    }

    std::unique_ptr<RichTextBox> box;
    SpellMarks* marks = nullptr;
    std::shared_ptr<SpellDictionary> dictionary;
    int changes = 0;
};

TEST_F(SpellMarksPassTest, ALargeNoteIsShownFirstAndGetsEveryMarkOfAFullCheck) {
    Show(LongNote(4000));
    const std::string rtf = box->TextRTF();
    const bool modified = box->Document()->isModified();
    const int undoSteps = box->Document()->availableUndoSteps();
    // Shown and answering while the pass goes on, the top already marked.
    ASSERT_TRUE(marks->Checking());
    const Marks early = marks->Marks();
    ASSERT_FALSE(early.empty());
    EXPECT_EQ(box->Text().mid(early.front().first, early.front().second), "teh");
    EXPECT_LT(early.size(), 4000u);

    RunUntilMarked(*marks);
    EXPECT_EQ(marks->Marks(), FullCheck(*box->Document(), *dictionary));
    EXPECT_EQ(marks->Marks().size(), 4000u);
    // Marks are only looks: no change, no undo step, not modified, same RTF.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(box->Document()->isModified(), modified);
    EXPECT_EQ(box->Document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(box->TextRTF(), rtf);
}

TEST_F(SpellMarksPassTest, EditsDuringThePassAreMarkedAtOnceAndMoveNoMark) {
    Show(LongNote(3000));
    ASSERT_TRUE(marks->Checking());
    // Typed at the end, far ahead of the pass: marked as it is typed.
    box->SetSelStart(box->TextLength());
    box->SetSelText(QStringLiteral(" qzxvk"));
    const int typed = box->TextLength() - 5;
    const Marks now = marks->Marks();
    EXPECT_NE(std::find(now.begin(), now.end(), std::make_pair(typed, 5)), now.end());
    // Text cut near the start, before the pass, shifts everything after it.
    box->SetSelStart(0);
    box->SetSelLength(300);
    box->SetSelText(QString());
    box->SetSelStart(10);
    box->SetSelText(QStringLiteral("speling\nnew paragraf "));
    RunUntilMarked(*marks);
    EXPECT_EQ(marks->Marks(), FullCheck(*box->Document(), *dictionary));
    EXPECT_EQ(box->Text().mid(marks->Marks().back().first, 5), "qzxvk");
}

// The context menu's word is checked when it is asked for, marked or not yet.
TEST_F(SpellMarksPassTest, AWordThePassHasNotReachedIsCheckedWhenAskedFor) {
    Show(LongNote(3000));
    ASSERT_TRUE(marks->Checking());
    const int last = box->Text().lastIndexOf(QStringLiteral("teh"));
    const Marks made = marks->Marks();
    ASSERT_EQ(std::find(made.begin(), made.end(), std::make_pair(last, 3)), made.end());
    EXPECT_EQ(marks->MarkedWordAt(last + 1), std::make_pair(last, 3));
    EXPECT_EQ(marks->MarkedWordAt(last - 5).first, -1);  // "readable", a known word
}

TEST_F(SpellMarksPassTest, ANewNoteMidPassGetsOnlyItsOwnMarks) {
    Show(LongNote(3000));
    ASSERT_TRUE(marks->Checking());
    Show(QStringLiteral("Anothr note"));
    RunUntilMarked(*marks);
    EXPECT_EQ(marks->Marks(), Marks({{0, 6}}));

    // Replaced again and the editor gone mid-pass: nothing is left to run.
    Show(LongNote(3000));
    ASSERT_TRUE(marks->Checking());
    box.reset();
    QCoreApplication::processEvents();
}

TEST_F(SpellMarksPassTest, MarksOffOrACheckRunningMidPassTakeEveryMarkAway) {
    for (const bool byCheck : {false, true}) {
        SCOPED_TRACE(byCheck ? "spell check running" : "marks off");
        Show(LongNote(3000));
        ASSERT_TRUE(marks->Checking());
        ASSERT_FALSE(marks->Marks().empty());
        if (byCheck) {
            SpellCheckActivity::Instance().SetRunning(true);
        } else {
            marks->SetEnabled(false);
        }
        EXPECT_FALSE(marks->Checking());
        EXPECT_TRUE(marks->Marks().empty());
        QCoreApplication::processEvents();
        EXPECT_TRUE(marks->Marks().empty());
        if (byCheck) {
            SpellCheckActivity::Instance().SetRunning(false);
        } else {
            marks->SetEnabled(true);
        }
        RunUntilMarked(*marks);
        EXPECT_EQ(marks->Marks(), FullCheck(*box->Document(), *dictionary));
    }
}

// The marks are drawn: red under a misspelt word, in a plain paragraph and in
// a table cell, and nothing red once they are off.
TEST_F(SpellMarksPassTest, MarksAreDrawnUnderTheirWords) {
    box->SetTextRTF(
        R"({\rtf1\ansi A good wrld here\par\trowd\cellx2000\cellx4000\pard\intbl fine\cell )"
        R"(cell qzxvk\cell\row\pard after\par})");
    RunUntilMarked(*marks);
    ASSERT_EQ(marks->Marks().size(), 2u);
    auto redUnder = [&](int position, int length) {
        QTextCursor from(box->Document());
        from.setPosition(position);
        QTextCursor to(box->Document());
        to.setPosition(position + length);
        const QRect word = box->Editor()->cursorRect(from).united(box->Editor()->cursorRect(to));
        const QImage image = box->Editor()->viewport()->grab().toImage();
        int red = 0;
        for (int y = word.top(); y <= word.bottom() + 4 && y < image.height(); ++y) {
            for (int x = word.left(); x <= word.right() && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
            }
        }
        return red;
    };
    for (const auto& [position, length] : marks->Marks()) {
        EXPECT_GT(redUnder(position, length), 3) << position;
    }
    const Marks shown = marks->Marks();
    marks->SetEnabled(false);
    for (const auto& [position, length] : shown) {
        EXPECT_EQ(redUnder(position, length), 0) << position;
    }
}

}  // namespace
