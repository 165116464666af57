/*
 * Drives the search engine behind find and replace through whole search cycles, single
 * replacements and replace-all runs. Each typed test runs once over a bare text buffer and once
 * over the rich text editor, reaching both through the same target interface, so one table of
 * expected positions must hold for the two. A test loads text and a caret, begins a cycle where it
 * needs one, then steps the search and reads the selection it left in the target. The search
 * object carries its origin, bounds and last match from call to call, which several tests rely on.
 * The closing test uses the editor alone, since it looks at undo and formatting.
 */
#include <gtest/gtest.h>

#include <QTextDocument>

#include <string>
#include <vector>

#include "PlainTextBuffer.h"
#include "QtTestApp.h"
#include "find/FindReplaceSearch.h"
#include "platform/editor/RichTextBox.h"

namespace {

using find::FindReplaceSearch;

// The search runs alike on a plain text buffer and on the notes editor.
struct PlainHarness {
    findtest::PlainTextBuffer buffer;
    find::IFindTarget& Target() { return buffer; }
    void SetText(const QString& text) { buffer.SetText(text); }
    QString Text() const { return buffer.Text(); }
    int PositionsPastTheEnd() const { return buffer.PositionsPastTheEnd(); }
};

// The target is built from the box, so the box has to stay declared first: members are constructed
// in that order and destroyed in reverse.
struct EditorHarness {
    platform::RichTextBox box;
    find::RichTextBoxFindTarget target{box};
    find::IFindTarget& Target() { return target; }
    void SetText(const QString& text) { box.SetText(text); }
    QString Text() const { return box.Text(); }
    int PositionsPastTheEnd() const { return 0; }  // the editor clamps without telling
};

// The base class depends on the harness type, so the test bodies have to reach every fixture
// member through this->.
template <class Harness>
class FindReplaceSearchTest : public ::testing::Test {
  protected:
    // The start goes in before the length because setting the start drops the selection; the other
    // way round selLength would be lost.
    void Load(const char16_t* text, int caret, int selLength = 0) {
        h.SetText(QString::fromUtf16(text));
        h.Target().SetSelStart(caret);
        h.Target().SetSelLength(selLength);
    }
    find::IFindTarget& T() { return h.Target(); }

    Harness h;
    FindReplaceSearch search;
};

using Harnesses = ::testing::Types<PlainHarness, EditorHarness>;
TYPED_TEST_SUITE(FindReplaceSearchTest, Harnesses);

struct CycleCase {
    const char* name;
    const char16_t* text;
    int caret;
    const char16_t* pattern;
    // 0 ignores case, 2 asks for whole words, 4 for matching case, and 6 for both.
    int flags;
    std::vector<int> steps;  // what each FindNext returns, the last one -1
    int caretAfter;          // where the caret stands after the last step
};

// In "a.a.a" from 3 the search gives 4, wraps to 0, then gives 2; that match ends at 3, the
// origin, so the next step is -1. In "xabx" from 2 the only "ab" covers 1 to 3 and so lies on
// neither side of the origin. In "abcabc" from 4 the caret ends at 3, the end of the last match,
// and not at the origin.
const CycleCase kCycles[] = {
    {"wraps_once_from_inside", u"a.a.a", 3, u"a", 0, {4, 0, 2, -1}, 3},
    {"begun_at_0_ends_without_wrapping", u"a.a.a", 0, u"a", 0, {0, 2, 4, -1}, 0},
    {"begun_at_the_end", u"a.a.a", 5, u"a", 0, {0, 2, 4, -1}, 5},
    {"match_ending_at_the_origin", u"xbcbc", 3, u"bc", 0, {3, 1, -1}, 3},
    {"ends_short_of_the_origin", u"abcabc", 4, u"bc", 0, {4, 1, -1}, 3},
    {"match_across_the_origin_is_not_found", u"xabx", 2, u"ab", 0, {-1}, 2},
    {"no_match_anywhere", u"hello", 2, u"z", 0, {-1}, 2},
    {"empty_text", u"", 0, u"a", 0, {-1}, 0},
    {"empty_pattern_finds_nothing", u"aaa", 1, u"", 0, {-1}, 1},
    {"ignores_case", u"Cat cAT", 0, u"cat", 0, {0, 4, -1}, 0},
    {"whole_words", u"cat cats cat", 0, u"cat", 2, {0, 9, -1}, 0},
    {"match_case", u"Cat cat", 0, u"cat", 4, {4, -1}, 0},
    {"whole_words_and_match_case", u"Cats Catsy cats Cats", 0, u"Cats", 6, {0, 16, -1}, 0},
    {"greek_without_case", u"ΟΔΟΣ οδος", 4, u"ΟΔΟΣ", 0, {5, 0, -1}, 4},
};

TYPED_TEST(FindReplaceSearchTest, CyclesForwardWrapOnceAndEndAtTheOrigin) {
    for (const CycleCase& c : kCycles) {
        SCOPED_TRACE(c.name);
        this->Load(c.text, c.caret);
        // One fixture serves the whole table, so a new search keeps the last match and bounds of
        // one case out of the next.
        this->search = FindReplaceSearch();
        this->search.BeginCycle(this->T());
        const QString pattern = QString::fromUtf16(c.pattern);
        std::vector<int> steps;
        // The bound leaves room for two steps too many, so a cycle that fails to end shows up as a
        // wrong list instead of a hang.
        for (std::size_t i = 0; i < c.steps.size() + 2; ++i) {
            const int r = this->search.FindNext(this->T(), pattern, c.flags);
            steps.push_back(r);
            if (r >= 0) {
                EXPECT_EQ(this->T().SelStart(), r);
                EXPECT_EQ(this->T().SelLength(), pattern.size());
            } else {
                break;
            }
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(this->T().SelStart(), c.caretAfter);
        EXPECT_EQ(this->T().SelLength(), 0);
    }
}

TYPED_TEST(FindReplaceSearchTest, TheLastMatchIsKeptAndSelectedAgain) {
    this->Load(u"a.a.a", 3);
    this->search.BeginCycle(this->T());
    this->search.SelectLastMatch(this->T());
    EXPECT_EQ(this->T().SelStart(), 0) << "before any match: position 0, length 0";
    EXPECT_EQ(this->T().SelLength(), 0);
    // Selecting the last match moved the caret to 0, so it is put back before the cycle begins
    // there.
    this->T().SetSelStart(3);
    this->search.BeginCycle(this->T());
    EXPECT_EQ(this->search.FindNext(this->T(), QStringLiteral("a"), 0), 4);
    // A failed search must leave the last match alone: 4 with length 1 is selected again below.
    EXPECT_EQ(this->search.FindNext(this->T(), QStringLiteral("z"), 0), -1);
    this->search.SelectLastMatch(this->T());
    EXPECT_EQ(this->T().SelStart(), 4);
    EXPECT_EQ(this->T().SelLength(), 1);
    // The next cycle begins after the selection, from its start.
    this->search.BeginCycleAfterEnd(this->T());
    EXPECT_EQ(this->search.Origin(), 5);
    EXPECT_EQ(this->search.SearchStart(), 4);
    // The origin is 4 + 1 = 5, while the end bound is still 3, where the previous cycle began.
    EXPECT_EQ(this->search.SearchEnd(), 3);
}

// Regression: positions kept from a longer note (the end bound, the last
// match) were used as they stood in a note that had become shorter.
TYPED_TEST(FindReplaceSearchTest, AShortenedNoteIsSearchedWithinItsText) {
    this->Load(u"0123456789a", 9);
    this->search.BeginCycle(this->T());
    ASSERT_EQ(this->search.FindNext(this->T(), QStringLiteral("a"), 0), 10);
    // The text shrinks from 11 characters to 3, so the origin 9 and the last match at 10 both lie
    // past its end; the match is then selected as position 3, length 0.
    this->h.SetText(QStringLiteral("a.a"));
    this->search.SelectLastMatch(this->T());
    EXPECT_EQ(this->T().SelStart(), 3);
    EXPECT_EQ(this->T().SelLength(), 0);

    this->T().SetSelStart(0);
    std::vector<int> steps;
    // Starting r at 0 only lets the first pass in; the limit of five steps stops a search that
    // never returns -1.
    for (int r = 0; r >= 0 && steps.size() < 5;) {
        r = this->search.FindNext(this->T(), QStringLiteral("a"), 0);
        steps.push_back(r);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 2, -1}));
    EXPECT_LE(this->T().SelStart() + this->T().SelLength(), 3);
    // The plain buffer would clamp a position past its end but count it, so 0 shows that the
    // search itself kept within the text.
    EXPECT_EQ(this->h.PositionsPastTheEnd(), 0);
}

TYPED_TEST(FindReplaceSearchTest, ReplaceChangesTheSelectionOrOnlySearches) {
    this->Load(u"one two one", 0);
    this->search.BeginCycle(this->T());
    EXPECT_FALSE(this->search.Replace(this->T(), QStringLiteral("one"), QStringLiteral("1"), 0));
    EXPECT_EQ(this->h.Text(), QStringLiteral("one two one")) << "no selection: only a search";
    EXPECT_EQ(this->T().SelStart(), 0);
    EXPECT_EQ(this->T().SelLength(), 3);
    EXPECT_TRUE(this->search.Replace(this->T(), QStringLiteral("one"), QStringLiteral("1"), 0));
    EXPECT_EQ(this->h.Text(), QStringLiteral("1 two one"));
    EXPECT_EQ(this->T().SelStart(), 1);
    EXPECT_EQ(this->T().SelLength(), 0) << "no search on after replacing";

    this->T().SetSelStart(2);
    this->T().SetSelLength(3);  // "two", not a match: replaced all the same
    EXPECT_TRUE(this->search.Replace(this->T(), QStringLiteral("one"), QStringLiteral("1"), 0));
    EXPECT_EQ(this->h.Text(), QStringLiteral("1 1 one"));
}

struct ReplaceAllCase {
    const char* name;
    const char16_t* text;
    const char16_t* pattern;
    const char16_t* replacement;
    int flags;
    const char16_t* expected;
    int count;
};

// Matches come from the text as it was before the run: "aaa" with "a" to "aa" gives six letters
// and a count of 3, though each inserted text holds the pattern again.
const ReplaceAllCase kReplaceAll[] = {
    {"doubling_a_letter", u"aaa", u"a", u"aa", 0, u"aaaaaa", 3},
    {"inserted_text_is_not_searched", u"ab ab", u"ab", u"xaby", 0, u"xaby xaby", 2},
    {"shorter", u"one, one; one", u"one", u"1", 0, u"1, 1; 1", 3},
    {"to_nothing", u"a-b-c", u"-", u"", 0, u"abc", 2},
    {"ignores_case", u"Cat cAT", u"cat", u"dog", 0, u"dog dog", 2},
    {"whole_words_and_case", u"Cat cat cats", u"cat", u"dog", 6, u"Cat dog cats", 1},
    {"nothing_found", u"hello", u"z", u"y", 0, u"hello", 0},
    {"empty_pattern_replaces_nothing", u"hello", u"", u"y", 0, u"hello", 0},
};

TYPED_TEST(FindReplaceSearchTest, ReplaceAllReplacesEveryOccurrenceOnce) {
    for (const ReplaceAllCase& c : kReplaceAll) {
        SCOPED_TRACE(c.name);
        // The caret starts at 1, past the first match in most rows, to show that the run covers
        // the whole text; it ends at 0 even when nothing was replaced.
        this->Load(c.text, 1);
        EXPECT_EQ(this->search.ReplaceAll(this->T(), QString::fromUtf16(c.pattern),
                                          QString::fromUtf16(c.replacement), c.flags),
                  c.count);
        EXPECT_EQ(this->h.Text(), QString::fromUtf16(c.expected));
        EXPECT_EQ(this->T().SelStart(), 0) << "the caret at the start of the text";
        EXPECT_EQ(this->T().SelLength(), 0);
    }
}

TEST(FindReplaceSearchEditor, ReplaceAllIsOneUndoStepOfTheEditor) {
    platform::RichTextBox box;
    box.SetTextRTF("{\\rtf1 {\\b bold} a {\\i it} a b}");
    // With the stacks emptied, the replacement is the only step that undo can take back.
    box.Document()->clearUndoRedoStacks();
    const std::string before = box.TextRTF();
    find::RichTextBoxFindTarget target(box);
    FindReplaceSearch search;
    EXPECT_EQ(search.ReplaceAll(target, QStringLiteral("a"), QStringLiteral("AA"), 2), 2);
    EXPECT_EQ(box.Text(), QStringLiteral("bold AA it AA b"));
    box.Document()->undo();
    // Comparing the RTF and not just the text shows that bold and italic come back too.
    EXPECT_EQ(box.TextRTF(), before);
    EXPECT_FALSE(box.Document()->isUndoAvailable());
}

}  // namespace
