/*
 * Checks text search and replacement at two levels. The search functions are called directly on
 * plain strings and must answer with UTF-16 offsets, whether or not the caller hands over text
 * that is already folded. The replace tests then drive a RichTextBox, where positions found by
 * FindAll feed ReplaceAt, and read the result back through its text, its RTF and the character
 * formats of its document. Several expected positions rest on a picture counting as one character.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

#include "QtTestApp.h"
#include "platform/editor/RichTextBox.h"
#include "platform/editor/TextSearch.h"

namespace {

using platform::FindInText;
using platform::RichTextBox;

constexpr int kWhole = platform::TextSearchFlags::WholeWord;
constexpr int kCase = platform::TextSearchFlags::MatchCase;

// One search and the offset it must give, or -1 for no occurrence. Offsets count UTF-16 units, so
// a Deseret letter takes two: in whole_word_next_to_deseret_letter the first word fills units 0 to
// 3, the blank is 4 and the match is 5.
struct UnicodeCase {
    const char* name;
    const char16_t* text;
    const char16_t* pattern;
    int flags;
    int expected;
};

class FindInTextUnicode : public ::testing::TestWithParam<UnicodeCase> {};

TEST_P(FindInTextUnicode, FoldsCaseAndFindsWholeWordsOfAnyScript) {
    const UnicodeCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const QString pattern = QString::fromUtf16(c.pattern);
    // The same answer with the folded text given and without it.
    EXPECT_EQ(FindInText(text, platform::FoldCase(text), pattern, 0, -1, c.flags), c.expected);
    EXPECT_EQ(FindInText(text, QString(), pattern, 0, -1, c.flags), c.expected);
}

// The name of a row becomes part of the test's name, so it must be unique and hold letters, digits
// and underscores alone. Combining marks belong to the word before them: "cafe" plus U+0301 is
// five units and no whole "cafe", which leaves the match at 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindInTextUnicode,
    ::testing::Values(
        UnicodeCase{"greek_final_sigma", u"ΟΔΟΣ οδος", u"οδοσ", 0, 0},
        UnicodeCase{"greek_match_case", u"ΟΔΟΣ οδος", u"οδος", kCase, 5},
        UnicodeCase{"cyrillic", u"Привет, МИР", u"мир", 0, 8},
        UnicodeCase{"armenian", u"Բարեւ ԱՇԽԱՐՀ", u"աշխարհ", 0, 6},
        UnicodeCase{"deseret_outside_the_basic_plane", u"x \U00010400\U00010401",
                    u"\U00010428\U00010429", 0, 2},
        UnicodeCase{"kelvin_sign_and_k", u"5 \u212A", u"k", 0, 2},
        UnicodeCase{"sharp_s_capital", u"STRA\u1E9EE", u"straße", 0, 0},
        UnicodeCase{"whole_word_cyrillic_inside", u"котик кот", u"кот", kWhole, 6},
        UnicodeCase{"whole_word_cjk_inside_a_run", u"東京都", u"東京", kWhole, -1},
        UnicodeCase{"whole_word_before_combining_mark", u"कि क", u"क", kWhole, 3},
        UnicodeCase{"whole_word_before_decomposed_accent", u"cafe\u0301 cafe", u"cafe", kWhole, 6},
        UnicodeCase{"whole_word_next_to_deseret_letter", u"\U00010428\U00010429 \U00010428",
                    u"\U00010428", kWhole, 5},
        UnicodeCase{"whole_word_after_deseret_letter", u"\U00010429\U00010428 \U00010428",
                    u"\U00010428", kWhole, 5},
        UnicodeCase{"whole_word_underscore", u"cat_x cat", u"cat", kWhole, 6},
        UnicodeCase{"whole_word_other_connector", u"cat\u203Fx cat", u"cat", kWhole, 6},
        UnicodeCase{"whole_word_arabic_indic_digit", u"\u0663cat cat", u"cat", kWhole, 5},
        UnicodeCase{"whole_word_punctuation_bounds", u"(cat),", u"cat", kWhole, 1},
        UnicodeCase{"whole_word_and_case", u"Cats cats", u"cats", kWhole | kCase, 5}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FoldCase, KeepsTheLengthOfEveryCharacter) {
    QString all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are no characters by themselves, so the range D800 to DFFF is left out.
        if (c < 0xD800 || c > 0xDFFF) {
            all.append(QString::fromUcs4(&c, 1));
        }
    }
    const QString folded = platform::FoldCase(all);
    // Equal length is what lets an offset found in the folded text be used in the original without
    // translation.
    ASSERT_EQ(folded.size(), all.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        // A character must not move between one unit and two, since a later shift back could hide
        // that in the total size. ASSERT stops at the first difference instead of reporting a long
        // run of them.
        ASSERT_EQ(folded[i].isSurrogate(), all[i].isSurrogate()) << "at unit " << i;
    }
    EXPECT_EQ(platform::FoldCase(u"ÀΣς\U00010400"), QString::fromUtf16(u"àσσ\U00010428"));
}

TEST(FindAllInText, GoesOnAfterEachOccurrenceWithoutOverlapping) {
    // After the match at 0 the search goes on at 2, then at 4, where a single "a" is left and
    // nothing fits.
    EXPECT_EQ(platform::FindAllInText(u"aaaaa", QString(), u"aa", 0, 0),
              (std::vector<qsizetype>{0, 2}));
    EXPECT_EQ(platform::FindAllInText(u"a.A.a", QString(), u"a", 1, 0),
              (std::vector<qsizetype>{2, 4}));
    EXPECT_EQ(platform::FindAllInText(u"cat cats cat", QString(), u"cat", 0, kWhole),
              (std::vector<qsizetype>{0, 9}));
    // An empty pattern must give no occurrence: a match of length zero would not move the search
    // forward.
    EXPECT_TRUE(platform::FindAllInText(u"abc", QString(), u"", 0, 0).empty());
}

// "plain BOLD plain": positions 6 to 9 bold.
void FillWithBoldWord(RichTextBox& box) {
    box.SetText(QStringLiteral("plain BOLD plain"));
    box.SetSelStart(6);
    box.SetSelLength(4);
    box.SetSelBold(true);
}

// A cursor's charFormat is that of the character before it, hence the step of one: position 6 is
// read with the cursor at 7.
bool BoldAt(RichTextBox& box, int position) {
    QTextCursor cursor(box.Document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontWeight() >= QFont::Bold;
}

TEST(RichTextBoxReplace, TheReplacementTakesTheFormatOfTheFirstReplacedCharacter) {
    struct Case {
        const char* name;
        int start;
        int length;
        bool bold;
    };
    // The replaced pieces are "BOLD pl", " BO" and "OL". The new text is three long, so start and
    // start + 2 are its first and last characters.
    for (const Case& c :
         {Case{"bold_start_plain_rest", 6, 7, true}, Case{"plain_start_bold_rest", 5, 3, false},
          Case{"inside_bold", 7, 2, true}}) {
        SCOPED_TRACE(c.name);
        RichTextBox box;
        FillWithBoldWord(box);
        box.SetSelStart(c.start);
        box.SetSelLength(c.length);
        box.SetSelText(QStringLiteral("xyz"));
        EXPECT_EQ(BoldAt(box, c.start), c.bold);
        EXPECT_EQ(BoldAt(box, c.start + 2), c.bold);

        // ReplaceAt on a fresh box must end with the same text and format as typing over a
        // selection.
        RichTextBox all;
        FillWithBoldWord(all);
        all.ReplaceAt({c.start}, c.length, QStringLiteral("xyz"));
        EXPECT_EQ(all.Text(), box.Text());
        EXPECT_EQ(BoldAt(all, c.start), c.bold);
        EXPECT_EQ(BoldAt(all, c.start + 2), c.bold);
    }
}

TEST(RichTextBoxReplace, AReplacedPictureGivesPlainTextAndKeepsTheOtherPictures) {
    RichTextBox box;
    box.SetText(QStringLiteral("ab"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    box.SetSelStart(0);
    box.InsertImage(image);
    // The first picture has moved "ab" up by one, so 3 is the end of the text.
    box.SetSelStart(3);
    box.InsertImage(image);  // U+FFFC "ab" U+FFFC
    box.ReplaceAt({0}, 1, QStringLiteral("x"));
    EXPECT_EQ(box.Text(), QStringLiteral("xab") + QChar(0xFFFC));
    QTextCursor cursor(box.Document());
    // Position 1 reads the format of the "x", position 4 that of the last picture. The "x" must
    // not inherit the image format of what it replaced.
    cursor.setPosition(1);
    EXPECT_FALSE(cursor.charFormat().isImageFormat());
    cursor.setPosition(4);
    EXPECT_TRUE(cursor.charFormat().isImageFormat());
}

TEST(RichTextBoxReplace, ReplaceAtIsOneChangeAndOneUndoStep) {
    RichTextBox box;
    FillWithBoldWord(box);
    // Filling the box has left undo steps of its own. Without them, a single undo must leave
    // nothing more to undo.
    box.Document()->clearUndoRedoStacks();
    const std::string before = box.TextRTF();
    box.SetSelStart(2);
    const std::vector<int> starts = box.FindAll(QStringLiteral("PLAIN"), 0, 0);
    ASSERT_EQ(starts, (std::vector<int>{0, 11}));
    EXPECT_EQ(box.SelStart(), 2) << "FindAll leaves the selection";
    int changes = 0;
    QObject::connect(&box, &RichTextBox::Change, [&] { ++changes; });

    // The starts are offsets in the old text. The first replacement grows the text by 7, yet the
    // second must still hit the old position 11.
    box.ReplaceAt(starts, 5, QStringLiteral("a\nlonger one"));
    EXPECT_EQ(box.Text(), QStringLiteral("a\nlonger one BOLD a\nlonger one"));
    EXPECT_EQ(changes, 1);
    // The new first part has 12 characters and a blank follows, so BOLD now stands at 13 to 16.
    EXPECT_TRUE(BoldAt(box, 15));

    box.Document()->undo();
    EXPECT_EQ(box.TextRTF(), before) << "one undo gives back the note as it was";
    EXPECT_FALSE(box.Document()->isUndoAvailable());

    box.ReplaceAt({}, 5, QStringLiteral("x"));
    EXPECT_EQ(box.TextRTF(), before);
}

}  // namespace
