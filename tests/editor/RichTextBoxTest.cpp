/*
 * Drives RichTextBox through its public calls and checks text, selection, formats, search,
 * notifications, files, pictures, clipboard and printing. Most tests build their own box, select a
 * range by character position, act on it and read the state back; RTF tests often feed the written
 * RTF to a second box and compare. Where the box could hide a mistake, the tests look beneath it,
 * at its QTextDocument or at the bytes on disk. Invalid input is checked by the number of the
 * runtime error it raises. The application object that the widgets and the clipboard need comes
 * from including QtTestApp.h.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <string>

#include "ErrorNumber.h"
#include "QtTestApp.h"
#include "base/RuntimeError.h"
#include "platform/editor/RichTextBox.h"

namespace {

using platform::RichTextBox;

// Records the notifications, and what the editor showed at the moment each
// was raised.
struct Recorder {
    // Both lambdas capture this Recorder and the box by address, and the connections last as long
    // as the box. The Recorder must therefore stay where it was built, and the box must raise
    // nothing once the Recorder is gone.
    explicit Recorder(RichTextBox& box) {
        QObject::connect(&box, &RichTextBox::Change, [this, &box] {
            ++changes;
            textAtChange = box.Text();
        });
        QObject::connect(&box, &RichTextBox::SelChange, [this, &box] {
            ++selChanges;
            selStartAtSelChange = box.SelStart();
        });
    }
    // Clears the counters only. The recorded text and position keep their last values, so they say
    // something about a step only when its counter has risen.
    void Reset() { changes = selChanges = 0; }
    int changes = 0;
    int selChanges = 0;
    QString textAtChange;
    // No real position is negative, so -1 means that no selection change has been seen.
    int selStartAtSelChange = -1;
};

// The start has to come first: setting it collapses the selection to a caret, and the length then
// extends from there.
void Select(RichTextBox& box, int start, int length) {
    box.SetSelStart(start);
    box.SetSelLength(length);
}

TEST(RichTextBox, TextHasOneCharacterPerLineBreakAndPositionsFollowIt) {
    RichTextBox box;
    // A CR LF pair and a lone CR each become one line break, which gives 2 + 1 + 2 + 1 + 2 = 8
    // characters.
    box.SetText(QStringLiteral("ab\r\ncd\ref"));
    EXPECT_EQ(box.Text(), QStringLiteral("ab\ncd\nef"));
    EXPECT_EQ(box.TextLength(), 8);
    Select(box, 3, 2);
    EXPECT_EQ(box.SelText(), QStringLiteral("cd"));
    Select(box, 1, 3);
    EXPECT_EQ(box.SelText(), QStringLiteral("b\nc"));
    // A start past the text is clamped to its end, 8, and the selection made before is dropped.
    box.SetSelStart(100);
    EXPECT_EQ(box.SelStart(), 8);
    EXPECT_EQ(box.SelLength(), 0);
    box.SetSelStart(6);
    // The length is clamped too: from 6 only two characters remain of the 100 asked for.
    box.SetSelLength(100);
    EXPECT_EQ(box.SelLength(), 2);
    // Too large is clamped, but negative is an error, for the start as for the length.
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SetSelStart(-1); }), 380);
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SetSelLength(-1); }), 380);
}

// The plain and folded texts the find reads are kept across edits instead of
// read again: after every edit of a random series (typing, deleting across
// paragraphs, replacing a selection, undo, redo, edits in a table, a
// no-break space, a line break) they are the document's own.
TEST(RichTextBox, TheTextKeptAcrossEditsIsTheDocumentsText) {
    RichTextBox box;
    box.SetTextRTF(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Alpha Beta\\par Gamma\\line Delta\\par"
        "\\trowd\\cellx1000\\cellx2000 one\\cell two\\cell\\row Epsilon\\par}");
    QTextDocument& doc = *box.Editor()->document();
    // The seed is fixed, so a failing step number leads to the same edits on the next run.
    std::uint32_t seed = 12345;
    // Returns a number from 0 to bound - 1; bound must be positive. The unsigned arithmetic wraps
    // by design, and the low eight bits are shifted out because they repeat after short periods in
    // a generator of this kind.
    auto next = [&](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(bound));
    };
    // toPlainText gives a no-break space as a plain space and a line separator as a newline, so a
    // kept text that merely spliced in the inserted characters would differ from it.
    const QString inserts[] = {
        QStringLiteral("x"),  QStringLiteral("Word"),        QStringLiteral("\u00e9t\u00c9"),
        QString(QChar::Nbsp), QString(QChar::LineSeparator), QStringLiteral("\n")};
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // Read the texts so that they are kept (not dropped) by the next edit.
        ASSERT_EQ(box.Text(), doc.toPlainText());
        // This goes through the folded text, as flags of 0 ignore case. A pattern of one letter
        // cannot overlap itself, so both ways of counting must agree.
        ASSERT_EQ(box.FindAll(QStringLiteral("w"), 0, 0).size(),
                  static_cast<std::size_t>(
                      doc.toPlainText().count(QStringLiteral("w"), Qt::CaseInsensitive)));
        const int length = box.TextLength();
        QTextCursor cursor(&doc);
        // The end of the text is a valid caret position, hence length + 1.
        cursor.setPosition(next(length + 1));
        switch (next(5)) {
            case 0:
                cursor.insertText(inserts[next(6)]);
                break;
            case 1:
                // Takes up to 11 characters, cut at the end of the text; a draw of 0 leaves
                // nothing to remove.
                cursor.setPosition(std::min(length, cursor.position() + next(12)),
                                   QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                break;
            // This edit goes through the box itself. The other cases change the document beneath
            // it, and the kept texts must follow those as well.
            case 2:
                box.SetSelStart(cursor.position());
                box.SetSelLength(next(6));
                box.SetSelText(QStringLiteral("R"));
                break;
            case 3:
                doc.undo();
                break;
            default:
                doc.redo();
                break;
        }
    }
    // The loop compares before each edit, so the last edit is still unchecked here.
    EXPECT_EQ(box.Text(), doc.toPlainText());
}

TEST(RichTextBox, SetTextRtfShowsTextThatIsNotRtfAsPlainText) {
    RichTextBox box;
    // Without an RTF header the bytes are shown as they are, not refused.
    box.SetTextRTF("No Shapes Selected");
    EXPECT_EQ(box.Text(), QStringLiteral("No Shapes Selected"));
    // The bytes are decoded as UTF-8 and the line break is normalised, while the group later in
    // the text stays literal: only the start decides whether this is RTF.
    box.SetTextRTF("say \"hi\"\r\nr\xc3\xa9sum\xc3\xa9 {\\b not rtf}");
    EXPECT_EQ(box.Text(), QString::fromUtf8("say \"hi\"\nr\xc3\xa9sum\xc3\xa9 {\\b not rtf}"));
    EXPECT_EQ(box.SelBold(), false);
    box.SetTextRTF("");
    EXPECT_EQ(box.Text(), QString());
}

TEST(RichTextBox, TextRtfRoundTripsFormatting) {
    RichTextBox box;
    // The closing \par ends the paragraph without adding an empty one, so the text has no line
    // break at its end.
    box.SetTextRTF("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc plain \\b bold\\b0\\par}");
    EXPECT_EQ(box.Text(), QStringLiteral("plain bold"));
    const std::string rtf = box.TextRTF();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033", 0), 0u);
    RichTextBox other;
    other.SetTextRTF(rtf);
    EXPECT_EQ(other.Text(), box.Text());
    Select(other, 6, 4);
    EXPECT_EQ(other.SelBold(), true);
    EXPECT_EQ(other.SelAlignment(), RichTextBox::AlignCenter);
    // Writing what was read must give identical bytes, so repeated saving does not make a note
    // drift.
    EXPECT_EQ(other.TextRTF(), rtf);
}

// "plain BOLD plain": the middle word carries the format under test.
struct ToggleCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // An empty optional means that the selection mixes both values.
    std::function<std::optional<bool>(const RichTextBox&)> get;
    std::function<void(RichTextBox&, bool)> set;
};

class RichTextBoxToggles : public ::testing::TestWithParam<ToggleCase> {};

// In "plain MID plain" the formatted word covers positions 6 to 8. Selecting 4 to 6 takes "n", the
// space and "M", which is mixed, while 0 to 4 is wholly unformatted.
TEST_P(RichTextBoxToggles, AreThreeValuedAndApplyToTheSelection) {
    const ToggleCase& t = GetParam();
    RichTextBox box;
    box.SetText(QStringLiteral("plain MID plain"));
    Select(box, 6, 3);
    t.set(box, true);
    EXPECT_EQ(t.get(box), true);
    Select(box, 0, 5);
    EXPECT_EQ(t.get(box), false);
    Select(box, 4, 3);
    EXPECT_EQ(t.get(box), std::nullopt);
    box.SetSelStart(8);  // caret inside the word: the format of the character before it
    EXPECT_EQ(t.get(box), true);
    // No character stands before position 0, so the unformatted text that follows decides.
    box.SetSelStart(0);
    EXPECT_EQ(t.get(box), false);

    // A mixed selection set to false becomes uniform.
    Select(box, 4, 3);
    t.set(box, false);
    EXPECT_EQ(t.get(box), false);
    // Only "M" was inside the range just cleared; "I" and "D" still carry the format, so the word
    // is now mixed.
    Select(box, 6, 3);
    EXPECT_EQ(t.get(box), std::nullopt);
}

TEST_P(RichTextBoxToggles, AtTheCaretApplyToTheNextTypedText) {
    const ToggleCase& t = GetParam();
    RichTextBox box;
    Recorder recorder(box);
    box.SetText(QStringLiteral("ab"));
    box.SetSelStart(1);
    // Drops the notification from SetText, so that the next check counts the format call alone.
    recorder.Reset();
    t.set(box, true);
    EXPECT_EQ(recorder.changes, 0);  // no content changed
    EXPECT_EQ(t.get(box), true);
    // Inserting at a caret uses the format waiting there; the checks below make sure that it does
    // not spread to the neighbours "a" and "b".
    box.SetSelText(QStringLiteral("X"));
    EXPECT_EQ(box.Text(), QStringLiteral("aXb"));
    Select(box, 1, 1);
    EXPECT_EQ(t.get(box), true);
    Select(box, 0, 1);
    EXPECT_EQ(t.get(box), false);
    Select(box, 2, 1);
    EXPECT_EQ(t.get(box), false);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RichTextBoxToggles,
    ::testing::Values(ToggleCase{"bold", [](const RichTextBox& b) { return b.SelBold(); },
                                 [](RichTextBox& b, bool v) { b.SetSelBold(v); }},
                      ToggleCase{"italic", [](const RichTextBox& b) { return b.SelItalic(); },
                                 [](RichTextBox& b, bool v) { b.SetSelItalic(v); }},
                      ToggleCase{"underline", [](const RichTextBox& b) { return b.SelUnderline(); },
                                 [](RichTextBox& b, bool v) { b.SetSelUnderline(v); }},
                      ToggleCase{"strikethru",
                                 [](const RichTextBox& b) { return b.SelStrikeThru(); },
                                 [](RichTextBox& b, bool v) { b.SetSelStrikeThru(v); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RichTextBox, FontNameSizeAndColourAreEmptyWhenMixed) {
    RichTextBox box;
    box.SetText(QStringLiteral("one two"));
    Select(box, 0, 3);
    box.SetSelFontName(QStringLiteral("Courier New"));
    // 15.5 has an exact float value, so the comparisons below can be for equality.
    box.SetSelFontSize(15.5f);
    box.SetSelColor(QColor(200, 10, 20));
    EXPECT_EQ(box.SelFontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(box.SelFontSize(), 15.5f);
    EXPECT_EQ(box.SelColor(), QColor(200, 10, 20));

    // Covers "e", the space and "t", one formatted character and two that are not, so all three
    // properties are mixed.
    Select(box, 2, 3);
    EXPECT_EQ(box.SelFontName(), std::nullopt);
    EXPECT_EQ(box.SelFontSize(), std::nullopt);
    EXPECT_EQ(box.SelColor(), std::nullopt);

    Select(box, 4, 3);  // never coloured: the editor's text colour
    EXPECT_EQ(box.SelColor(), box.Editor()->palette().color(QPalette::Text));
    EXPECT_EQ(box.SelFontName(), box.Document()->defaultFont().family());

    // An empty name, a size of zero and a size above the largest one accepted are refused, not
    // clamped.
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SetSelFontName(QString()); }), 380);
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SetSelFontSize(0.0f); }), 380);
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SetSelFontSize(5000.0f); }), 380);
}

TEST(RichTextBox, AlignmentCoversTheParagraphsTheSelectionTouches) {
    RichTextBox box;
    box.SetText(QStringLiteral("one\ntwo\nthree"));
    Select(box, 4, 3);
    box.SetSelAlignment(RichTextBox::AlignCenter);
    EXPECT_EQ(box.SelAlignment(), RichTextBox::AlignCenter);
    box.SetSelStart(0);
    EXPECT_EQ(box.SelAlignment(), RichTextBox::AlignLeft);
    Select(box, 0, 4);  // paragraph one with its line break: ends where two begins
    EXPECT_EQ(box.SelAlignment(), RichTextBox::AlignLeft);
    // One character more than above takes in the "t" of paragraph two, so left and centred are now
    // mixed.
    Select(box, 0, 5);
    EXPECT_EQ(box.SelAlignment(), std::nullopt);
    box.SetSelAlignment(RichTextBox::AlignRight);
    EXPECT_EQ(box.SelAlignment(), RichTextBox::AlignRight);
    // Position 9 lies in "three", which begins at 8 and which the right alignment must not have
    // reached.
    box.SetSelStart(9);
    EXPECT_EQ(box.SelAlignment(), RichTextBox::AlignLeft);

    // Justified text can't be set through the box, so it is put into the document directly. It
    // matches none of the three alignments and reads as empty, though only one paragraph is
    // involved.
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    QTextCursor(box.Document()->lastBlock()).setBlockFormat(justified);
    EXPECT_EQ(box.SelAlignment(), std::nullopt);
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SetSelAlignment(3); }), 380);
}

struct FindCase {
    const char* name;
    const char* pattern;
    // The first position where a match may begin.
    int start;
    // Exclusive: "cat" at 4 needs an end of at least 7. -1 stands for the end of the text.
    int end;
    // Bits: 2 asks for whole words, 4 for matching case, 6 for both.
    int flags;
    // The position of the match, or -1 when there is none.
    int expected;
};

class RichTextBoxFind : public ::testing::TestWithParam<FindCase> {};

//                                    0         1         2
//                                    0123456789012345678901234
constexpr const char* kFindText = "The cat scattered Cats.";

TEST_P(RichTextBoxFind, FindsTheFirstMatchWhollyInTheRange) {
    const FindCase& c = GetParam();
    RichTextBox box;
    box.SetText(QString::fromLatin1(kFindText));
    // A selection that no match would leave behind, so the failing cases can prove that it was not
    // touched.
    Select(box, 1, 2);
    const int found = box.Find(QString::fromLatin1(c.pattern), c.start, c.end, c.flags);
    EXPECT_EQ(found, c.expected);
    if (found >= 0) {
        EXPECT_EQ(box.SelStart(), found);
        // The patterns are plain ASCII, so their byte count is also their character count.
        EXPECT_EQ(box.SelLength(), static_cast<int>(std::strlen(c.pattern)));
    } else {
        EXPECT_EQ(box.SelStart(), 1);
        EXPECT_EQ(box.SelLength(), 2);
    }
}

// "cat" occurs at 4, inside "scattered" at 9 and, ignoring case, at 18 in "Cats". As a whole word
// from 5 it is not found, since 9 is inside a word and 18 is followed by "s". A start past the
// text finds nothing: the search does not wrap to the "T" at 0.
INSTANTIATE_TEST_SUITE_P(Cases, RichTextBoxFind,
                         ::testing::Values(FindCase{"first", "cat", 0, -1, 0, 4},
                                           FindCase{"inside_a_word", "cat", 5, -1, 0, 9},
                                           FindCase{"ignores_case", "cat", 11, -1, 0, 18},
                                           FindCase{"match_case", "cat", 11, -1, 4, -1},
                                           FindCase{"match_case_capital", "Cat", 0, -1, 4, 18},
                                           FindCase{"whole_word_skips_inside", "cat", 5, -1, 2, -1},
                                           FindCase{"whole_word", "cats", 0, -1, 2, 18},
                                           FindCase{"whole_word_and_case", "cats", 0, -1, 6, -1},
                                           FindCase{"ends_at_range_end", "cat", 0, 7, 0, 4},
                                           FindCase{"crosses_range_end", "cat", 0, 6, 0, -1},
                                           FindCase{"empty_range", "cat", 4, 4, 0, -1},
                                           FindCase{"end_past_text", "s.", 0, 999, 0, 21},
                                           FindCase{"start_past_text", "T", 99, -1, 0, -1},
                                           FindCase{"empty_pattern", "", 0, -1, 0, -1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RichTextBox, FindStepsThroughMatchesAsTheSearchDialogDoes) {
    RichTextBox box;
    box.SetText(QStringLiteral("axaxa"));
    // The matches are at 0, 2 and 4. Each search starts just past an earlier match; when the run
    // to the end fails, the front is searched with 3 as its limit.
    EXPECT_EQ(box.Find(QStringLiteral("a"), 3, -1, 0), 4);
    EXPECT_EQ(box.Find(QStringLiteral("a"), 5, -1, 0), -1);
    EXPECT_EQ(box.Find(QStringLiteral("a"), 0, 3, 0), 0);
    EXPECT_EQ(box.Find(QStringLiteral("a"), 1, 3, 0), 2);
    EXPECT_EQ(box.Find(QStringLiteral("a"), 3, 3, 0), -1);
    // The failed search over the empty range leaves the previous match selected.
    EXPECT_EQ(box.SelStart(), 2);
    EXPECT_EQ(box.SelLength(), 1);
}

TEST(RichTextBox, NotificationsAreRaisedFromInsideTheWrites) {
    RichTextBox box;
    Recorder r(box);

    box.SetText(QStringLiteral("hello world"));
    EXPECT_EQ(r.changes, 1);
    // The handler already reads the new text, so the notification comes after the content is in
    // place.
    EXPECT_EQ(r.textAtChange, QStringLiteral("hello world"));
    EXPECT_EQ(r.selChanges, 0);  // the caret stayed at 0

    r.Reset();
    box.SetSelStart(6);
    EXPECT_EQ(r.changes, 0);
    EXPECT_EQ(r.selChanges, 1);
    EXPECT_EQ(r.selStartAtSelChange, 6);

    r.Reset();
    box.SetSelStart(6);  // no move, no notification
    EXPECT_EQ(r.selChanges, 0);

    r.Reset();
    box.SetSelLength(5);
    EXPECT_EQ(r.selChanges, 1);
    box.SetSelBold(true);  // formatting a selection changes the content
    EXPECT_EQ(r.changes, 1);

    r.Reset();
    // Replaces the selected "world". The caret ends behind the new word, at 6 + 5 = 11; how many
    // selection notifications this takes is left open.
    box.SetSelText(QStringLiteral("there"));
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.textAtChange, QStringLiteral("hello there"));
    EXPECT_GE(r.selChanges, 1);
    EXPECT_EQ(box.SelStart(), 11);

    r.Reset();
    // A failed search moves nothing and must therefore stay silent.
    EXPECT_EQ(box.Find(QStringLiteral("zzz"), 0, -1, 0), -1);
    EXPECT_EQ(r.selChanges, 0);
    EXPECT_EQ(box.Find(QStringLiteral("hello"), 0, -1, 0), 0);
    EXPECT_EQ(r.selChanges, 1);
    EXPECT_EQ(r.changes, 0);

    r.Reset();
    box.SetTextRTF("{\\rtf1 new}");
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.textAtChange, QStringLiteral("new"));
    // The find left "hello" selected, so collapsing to a caret at 0 counts as one selection
    // change.
    EXPECT_EQ(r.selChanges, 1);
    EXPECT_EQ(r.selStartAtSelChange, 0);

    // Delete at the very end of the text: nothing to select, nothing changes.
    r.Reset();
    box.SetSelStart(3);
    // The caret is at the end of "new", so the length is cut to 0 and the empty replacement has
    // nothing to delete.
    box.SetSelLength(1);
    box.SetSelText(QString());
    EXPECT_EQ(r.changes, 0);
    EXPECT_EQ(box.Text(), QStringLiteral("new"));

    r.Reset();
    box.Editor()->setFocus();
    // textCursor returns a copy, but inserting through it edits the shared document. The
    // notification must thus come from the document's change and not just from the box's own
    // setters.
    QTextCursor typing = box.Editor()->textCursor();
    typing.insertText(QStringLiteral("!"));
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.textAtChange, QStringLiteral("new!"));
}

// The framework builds a new fixture for each test, so each gets an empty folder that is removed
// afterwards.
class RichTextBoxFiles : public ::testing::Test {
  protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // A failed ASSERT leaves only this helper, and the calling test goes on. The file is closed,
    // and so flushed, when f goes out of scope.
    void WriteBytes(const char* name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadBytes(const char* name) const {
        QFile f(Path(name));
        // EXPECT, because ASSERT can be used only in functions that return void.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir m_dir;
};

TEST_F(RichTextBoxFiles, SaveAndLoadBothTypes) {
    RichTextBox box;
    box.SetText(QString::fromUtf8("caf\xc3\xa9 \xe2\x98\x83\nline two"));
    // Positions count characters, not bytes: the first word is four characters but five bytes in
    // UTF-8.
    Select(box, 0, 4);
    box.SetSelBold(true);

    box.SaveFile(Path("note.rtf"), RichTextBox::FileRtf);
    box.SaveFile(Path("note.txt"), RichTextBox::FileText);
    EXPECT_EQ(ReadBytes("note.rtf").toStdString(), box.TextRTF());
    // Text files are written as UTF-8 without a byte order mark, with a bare newline for a line
    // break.
    EXPECT_EQ(ReadBytes("note.txt"), QByteArray("caf\xc3\xa9 \xe2\x98\x83\nline two"));

    RichTextBox loaded;
    loaded.LoadFile(Path("note.rtf"));
    EXPECT_EQ(loaded.Text(), box.Text());
    Select(loaded, 0, 4);
    EXPECT_EQ(loaded.SelBold(), true);

    // The same box is loaded again on purpose: the bold of the earlier note must not carry over to
    // the plain text.
    loaded.LoadFile(Path("note.txt"));
    EXPECT_EQ(loaded.Text(), box.Text());
    Select(loaded, 0, 4);
    EXPECT_EQ(loaded.SelBold(), false);
}

TEST_F(RichTextBoxFiles, LoadDecidesByContentAndDecodesTextFiles) {
    // The RTF header wins over the .txt name, and a byte order mark is used and dropped. In the
    // cp1252 row, 0xE9 before a space is not valid UTF-8, so the bytes are read as Windows-1252,
    // where 0x80 is the euro sign. The UTF-16 row gives its length because it contains zero bytes.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } rows[] = {
        {"rtf_named_txt.txt", "{\\rtf1 {\\b x}}", QStringLiteral("x")},
        {"cp1252.txt", "caf\xe9 \x80\r\nend", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac\nend")},
        {"utf8_bom.txt", "\xEF\xBB\xBFok", QStringLiteral("ok")},
        {"utf16.txt", QByteArray("\xFF\xFEo\0k\0", 6), QStringLiteral("ok")},
        {"empty.txt", "", QString()},
    };
    RichTextBox box;
    for (const auto& row : rows) {
        WriteBytes(row.name, row.bytes);
        // One box serves all rows, so the empty file also has to clear the text of the row before
        // it.
        box.LoadFile(Path(row.name));
        EXPECT_EQ(box.Text(), row.text) << row.name;
    }
}

TEST_F(RichTextBoxFiles, FailuresAreRuntimeErrorsAndKeepTheNote) {
    RichTextBox box;
    box.SetText(QStringLiteral("keep"));
    // A missing file gives 53, a path that can't be written 75 and an unknown file type 380.
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.LoadFile(Path("missing.rtf")); }), 53);
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SaveFile(Path("no/such/dir/x.rtf"), 0); }), 75);
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.SaveFile(Path("x.rtf"), 2); }), 380);
    // The refused type must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(Path("x.rtf")));
    EXPECT_EQ(box.Text(), QStringLiteral("keep"));
}

// The sides differ, so a picture that comes back with width and height swapped does not compare
// equal.
QImage Picture(QRgb color) {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Walks the document's fragments to the first picture and fetches its pixels from the document's
// resources, where the image format's name is the key. Returns a null image when there is no
// picture, which equals none of the expected ones.
QImage OnlyPicture(const RichTextBox& box) {
    for (QTextBlock b = box.Document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                const QVariant v = box.Document()->resource(
                    QTextDocument::ImageResource,
                    QUrl(it.fragment().charFormat().toImageFormat().name()));
                // A decoded picture may have another pixel format, so it is brought to the one
                // Picture uses before comparing.
                return v.value<QImage>().convertToFormat(QImage::Format_RGB32);
            }
        }
    }
    return {};
}

TEST(RichTextBox, InsertImageReplacesTheSelectionAndIsWrittenAsPng) {
    RichTextBox box;
    Recorder r(box);
    box.SetText(QStringLiteral("a--b"));
    Select(box, 1, 2);
    r.Reset();
    box.InsertImage(Picture(qRgb(255, 0, 0)));
    EXPECT_GE(r.changes, 1);
    // A picture counts as one character, U+FFFC, so it takes position 1 and the caret follows at
    // 2.
    EXPECT_EQ(box.Text(), QString::fromUtf16(u"a\uFFFCb"));
    EXPECT_EQ(box.SelStart(), 2);
    EXPECT_NE(box.TextRTF().find("{\\pict\\pngblip"), std::string::npos);
    // A null image is refused with 481.
    EXPECT_EQ(testcommon::ErrorNumberOf([&] { box.InsertImage(QImage()); }), 481);

    RichTextBox other;
    other.SetTextRTF(box.TextRTF());
    // PNG is lossless, so the pixels must come back exactly.
    EXPECT_EQ(OnlyPicture(other), Picture(qRgb(255, 0, 0)));
}

TEST(RichTextBox, CopyAndPasteKeepFormatsAndPicturesBetweenNotes) {
    RichTextBox source;
    source.SetText(QStringLiteral("xy"));
    Select(source, 0, 1);
    source.SetSelBold(true);
    source.SetSelStart(2);
    source.InsertImage(Picture(qRgb(0, 128, 0)));
    // The other note has a picture of its own under the reader's first name.
    RichTextBox target;
    target.SetTextRTF(source.TextRTF());
    // The note is emptied by edits, not by SetText, and a blue picture is inserted and deleted
    // again, so the target has handled pictures of its own before the paste.
    target.SetSelStart(0);
    target.SetSelLength(3);
    target.SetSelText(QString());
    target.InsertImage(Picture(qRgb(0, 0, 255)));
    target.SetSelStart(0);
    target.SetSelLength(1);
    target.SetSelText(QString());
    source.SetTextRTF(source.TextRTF());  // pictures now named by the reader

    Select(source, 0, 3);
    source.Copy();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/rtf")));
    target.SetText(QString());
    target.Paste();
    EXPECT_EQ(target.Text(), QString::fromUtf16(u"xy\uFFFC"));
    Select(target, 0, 1);
    EXPECT_EQ(target.SelBold(), true);
    // Were the pasted picture looked up by a name the target already uses, a picture of the
    // target's could appear here instead of the green one.
    EXPECT_EQ(OnlyPicture(target), Picture(qRgb(0, 128, 0)));

    Select(source, 0, 1);
    source.Cut();
    EXPECT_EQ(source.Text(), QString::fromUtf16(u"y\uFFFC"));
}

TEST(RichTextBox, PastesAnImageFromTheClipboard) {
    RichTextBox box;
    box.SetText(QStringLiteral("ab"));
    box.SetSelStart(1);
    // Replaces the whole clipboard, including any RTF an earlier test left there, so the paste has
    // only an image to take.
    QApplication::clipboard()->setImage(Picture(qRgb(9, 9, 9)));
    box.Paste();
    EXPECT_EQ(box.Text(), QString::fromUtf16(u"a\uFFFCb"));
    EXPECT_EQ(OnlyPicture(box), Picture(qRgb(9, 9, 9)));
}

TEST(RichTextBox, DisabledEditorTakesNoInputButKeepsItsText) {
    RichTextBox box;
    box.SetEnabled(false);
    // Disabling stops the user's input, not the program's: the text can still be set.
    box.SetTextRTF("No Shapes Selected");
    EXPECT_FALSE(box.Enabled());
    EXPECT_FALSE(box.Editor()->isEnabled());
    EXPECT_EQ(box.Text(), QStringLiteral("No Shapes Selected"));
    box.SetEnabled(true);
    EXPECT_TRUE(box.Editor()->isEnabled());
}

TEST(RichTextBox, PrintsEveryPageOnce) {
    QTemporaryDir dir;
    // Prints the text from a new box to a PDF file and returns the page count that Print reports.
    const auto pagesFor = [&](const QString& text) {
        RichTextBox box;
        box.SetText(text);
        if (!text.isEmpty()) {
            box.InsertImage(Picture(qRgb(1, 2, 3)));  // pictures print from the copy
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("note.pdf")));
        return box.Print(printer, QMarginsF(1440, 1440, 1440, 1440));
    };
    // An empty note still prints one page.
    EXPECT_EQ(pagesFor(QString()), 1);
    QString longNote;
    for (int i = 0; i < 200; ++i) {
        longNote += QStringLiteral("line %1\n").arg(i);
    }
    // Only a lower bound, since the exact count depends on the fonts available.
    EXPECT_GT(pagesFor(longNote), 2);
}

}  // namespace

namespace {

// JOTLET_TEST_DATA must be a string literal, as it is joined to the folder name at compile time.
QString FixturePath(const char* name) {
    return QStringLiteral(JOTLET_TEST_DATA "/rtf/faults/") + QLatin1String(name);
}

}  // namespace

// Notes of real-world shapes show all their text, and what the editor writes
// of them reads back the same.
TEST(RichTextBox, RealWorldNotesShowAndSaveAllTheirText) {
    const struct {
        const char* file;
        const char* text;
    } rows[] = {
        {"raw-8bit-bytes.rtf",
         "J\u00e4rvi, caf\u00e9 cr\u00e8me br\u00fbl\u00e9e \u20ac5\nNa\u00efve r\u00e9sum\u00e9"},
        {"fcharset0-in-cp932.rtf", "J\u00e4rvi, \u65e5\u672c\u3042"},
        {"nested-2700-deep.rtf", "Top deepest text after"},
        {"htmlrtf-mail.rtf", "Tom & Jerry R&D"},
        {"footnote.rtf",
         "Pumps are checked weekly1.\nValves are checked monthly*.\n1 See the maintenance "
         "log.\n* Except in winter."},
        {"u-out-of-range.rtf", "caf\u00e9 Big\uFFFDSmall\uFFFDEnd"},
        {"fs-absurd.rtf", "Huge normal"},
    };
    for (const auto& row : rows) {
        RichTextBox box;
        box.LoadFile(FixturePath(row.file));
        EXPECT_EQ(box.Text(), QString::fromUtf8(row.text)) << row.file;
        // Faults that lose no text must not be reported as a problem.
        EXPECT_TRUE(box.LoadProblem().isEmpty()) << row.file;
        RichTextBox again;
        again.SetTextRTF(box.TextRTF());
        // Compares the text alone; formats may differ after the second reading.
        EXPECT_EQ(again.Text(), box.Text()) << row.file;
    }
}

// A size beyond what any editor takes reads as the default size, so the note
// shows; sizes up to the largest are kept.
TEST(RichTextBox, AbsurdFontSizesShowTheNote) {
    RichTextBox box;
    box.LoadFile(FixturePath("fs-absurd.rtf"));
    Select(box, 0, 4);
    EXPECT_EQ(box.SelFontSize(), 12.0f);
    // \fs counts half points: 3276 gives 1638, the largest size kept, and 3277 falls back to 12.
    // The space after each control word is its delimiter, so the text is "bigx".
    box.SetTextRTF("{\\rtf1\\fs3276 big\\fs3277 x}");
    Select(box, 0, 3);
    EXPECT_EQ(box.SelFontSize(), 1638.0f);
    Select(box, 3, 1);
    EXPECT_EQ(box.SelFontSize(), 12.0f);
}

// A note that cannot be read whole says so until the next content is set.
TEST(RichTextBox, ANoteThatCannotBeShownWholeIsReported) {
    // Builds about a million nested groups, with "a" before them and " lost" in the innermost one.
    // Bold alternates, so neighbouring levels differ in format.
    std::string deep = "{\\rtf1 a";
    for (int i = 0; i < (1 << 20); ++i)
        deep += i % 2 ? "{\\b0" : "{\\b";
    deep += " lost";
    // Closes each group opened by the loop; the brace added after it closes the document's own.
    deep.append(std::size_t{1} << 20, '}');
    deep += "}";
    RichTextBox box;
    box.SetTextRTF(deep);
    // What comes before the nesting is kept, and the text too deep to reach is dropped and
    // reported.
    EXPECT_EQ(box.Text(), QStringLiteral("a"));
    EXPECT_FALSE(box.LoadProblem().isEmpty());
    box.SetTextRTF("{\\rtf1 {\\b cut off");  // damaged, but nothing lost
    EXPECT_TRUE(box.LoadProblem().isEmpty());
    // Raises the report again, to show that SetText clears it just as SetTextRTF did.
    box.SetTextRTF(deep);
    box.SetText(QStringLiteral("typed"));
    EXPECT_TRUE(box.LoadProblem().isEmpty());
}
