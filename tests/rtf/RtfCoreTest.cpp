/*
 * Feeds RTF, as literals and as files of a corpus folder, through each stage of the reader and
 * compares what comes out: tokens, decoded bytes, the text, formats, tables and pictures a parser
 * hands to its sink, the plain text built from them, and the 7-bit rewriting of a document. The
 * parser tests follow one path: a sink and a parser are built over an input, Parse() runs, and
 * only then are the sink's records and the parser's problems or tables read. Corpus tests share
 * one data folder and two helpers that list and load its files. Expected text is UTF-8, and the
 * thread test also checks that conversions do not disturb one another.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/Utf8.h"
#include "rtf/core/CodePage.h"
#include "rtf/core/RtfParser.h"
#include "rtf/core/RtfToText.h"
#include "rtf/core/RtfTokenizer.h"
#include "rtf/core/SevenBitRtf.h"

namespace {

namespace fs = std::filesystem;

// The build must define JOTLET_TEST_DATA; every file these tests read is found below this folder.
const fs::path kData = fs::path(JOTLET_TEST_DATA) / "rtf";

// Binary mode keeps CR LF pairs and raw bytes as they are on disk. A file that cannot be opened
// gives an empty string and no error, so a caller that could pass on empty input has to check for
// it.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory iteration has no specified order, so the list is sorted to make runs and their
// failures repeat in the same order.
std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kData)) {
        // The comparison is case-sensitive: a file ending in ".RTF" would not be picked up.
        if (entry.path().extension() == ".rtf")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The space after \deff0 ends that control word. Without it a body starting with a digit or letter
// would run into the word; since it is a delimiter, it adds no space to the text.
std::string Doc(const std::string& body) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0 " + body + "}";
}

// Tokens are pulled strictly in order from one input, so one wrong split shifts all the
// expectations after it.
TEST(RtfTokenizer, SplitsControlWordsSymbolsHexAndBinary) {
    // After "\bin3" and its delimiting space come exactly three data bytes, "{", "}" and "\". The
    // "}" after them is therefore the real group end, although a backslash stands in front of it.
    rtf::RtfTokenizer t("{\\b0\\fs-24 x\\'e9\\'zz\\~\\bin3 {}\\}x\\bin99 ab");
    EXPECT_EQ(t.Next().type, rtf::TokenType::GroupStart);
    rtf::Token b = t.Next();
    EXPECT_EQ(b.type, rtf::TokenType::ControlWord);
    EXPECT_EQ(b.text, "b");
    EXPECT_TRUE(b.hasParam);
    EXPECT_EQ(b.param, 0);
    rtf::Token fs = t.Next();
    EXPECT_EQ(fs.text, "fs");
    EXPECT_EQ(fs.param, -24);
    // The delimiting space belongs to the control word.
    rtf::Token x = t.Next();
    EXPECT_EQ(x.type, rtf::TokenType::Text);
    EXPECT_EQ(x.text, "x");
    rtf::Token hex = t.Next();
    EXPECT_EQ(hex.type, rtf::TokenType::HexByte);
    // The two hex digits are already combined into the byte value here; decoding it through a code
    // page is a later step.
    EXPECT_EQ(hex.param, 0xE9);
    // A broken escape is one byte, never a read past the digits.
    EXPECT_EQ(t.Next().type, rtf::TokenType::HexByte);
    // The letters after the broken escape were not consumed with it, so they come back as an
    // ordinary run.
    EXPECT_EQ(t.Next().type, rtf::TokenType::Text);  // "zz"
    rtf::Token tilde = t.Next();
    EXPECT_EQ(tilde.type, rtf::TokenType::ControlSymbol);
    // A control symbol carries its character in param, unlike a control word, which carries its
    // name in text.
    EXPECT_EQ(tilde.param, '~');
    rtf::Token bin = t.Next();
    EXPECT_EQ(bin.type, rtf::TokenType::Binary);
    EXPECT_EQ(bin.text, "{}\\");  // braces inside \bin data are data
    EXPECT_EQ(t.Next().type, rtf::TokenType::GroupEnd);
    EXPECT_EQ(t.Next().text, "x");
    rtf::Token clamped = t.Next();
    EXPECT_EQ(clamped.type, rtf::TokenType::Binary);
    // The count is cut to what is left, so the token holds "ab" and the next call reports the end.
    EXPECT_EQ(clamped.text, "ab");  // \bin99 with two bytes left
    EXPECT_EQ(t.Next().type, rtf::TokenType::End);
}

// A huge parameter keeps all its digits (none of them is taken for text) and
// saturates; long words are cut at 32 letters.
TEST(RtfTokenizer, ClampsHugeParametersAndLongWords) {
    // The last word has 36 letters: 26 of the alphabet and then "a" to "j". The first 32 end at
    // the second "f", which leaves "ghij" to come back as a separate text token.
    rtf::RtfTokenizer t(
        "\\u99999999999999999999999 \\fs-99999999999x\\abcdefghijklmnopqrstuvwxyzabcdefghij");
    rtf::Token u = t.Next();
    EXPECT_EQ(u.text, "u");
    EXPECT_EQ(u.param, INT32_MAX);
    rtf::Token fs = t.Next();
    EXPECT_EQ(fs.text, "fs");
    EXPECT_EQ(fs.param, INT32_MIN);
    // The "x" directly after the digits proves that the number took all its digits and nothing
    // more.
    EXPECT_EQ(t.Next().text, "x");
    EXPECT_EQ(t.Next().text.size(), 32u);
    EXPECT_EQ(t.Next().text, "ghij");
}

// A text run says what it holds besides printable ASCII, wherever in a long
// run that is (runs are scanned in blocks).
TEST(RtfTokenizer, TextRunsNoteTheirHighAndControlBytes) {
    // The filler moves the odd byte to offset 40 or 80, so that a scan which looked only at the
    // start of a run would miss it.
    const std::string plain(40, 'a');
    struct Case {
        std::string run;
        // The expected flags: zero for printable ASCII and tabs, both bits set when a run holds
        // both kinds.
        std::uint8_t bytes;
    } cases[] = {
        {plain, 0},
        {"a\tb", 0},  // a tab is plain text
        {plain + "\xE9" + plain, rtf::kHighBytes},
        {plain + plain + "\x01", rtf::kControlBytes},
        {"\x7F" + plain + "\x1F" + plain + "\xFF", rtf::kHighBytes | rtf::kControlBytes},
    };
    for (const Case& c : cases) {
        // An opening or closing construct and a line end stop a run in different ways; none of
        // them may be counted into the run's text or its flags.
        for (const char* end : {"}", "\\par", "\n"}) {
            const std::string input = c.run + end;
            rtf::RtfTokenizer t(input);
            const rtf::Token run = t.Next();
            SCOPED_TRACE(input);
            EXPECT_EQ(run.type, rtf::TokenType::Text);
            EXPECT_EQ(run.text, c.run);
            EXPECT_EQ(run.textBytes, c.bytes);
        }
    }
}

// Windows-1252 is built in: byte for byte what the system's converter says,
// unmapped bytes as U+FFFD.
TEST(CodePage, BuiltInWindows1252AgreesWithTheSystemConverter) {
    // The system's iconv must know CP1252; without a descriptor there is nothing to compare with,
    // so the test stops here.
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // Null buffers put the descriptor back in its initial state, so a byte that failed to
        // convert cannot influence the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv returns (size_t)-1 for a byte it has no mapping for, as for 0x81. The expected
        // result is then the three UTF-8 bytes of U+FFFD; otherwise it is what lies between out
        // and the advanced outPtr.
        const bool mapped =
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        const std::string expected = mapped ? std::string(out, outPtr) : "\xEF\xBF\xBD";
        // AppendDecoded adds to its target, so each byte needs an empty string of its own.
        std::string got;
        rtf::AppendDecoded(1252, std::string(1, in), got);
        EXPECT_EQ(got, expected) << "byte " << b;
    }
    iconv_close(cd);
}

// Written as it is read, the text is the same, however its end falls on the
// pieces (the last byte of a piece may be taken back by the row or document
// end after it).
TEST(RtfToPlainText, WrittenInPiecesIsTheSameText) {
    std::vector<std::string> inputs;
    // The first three lengths lie around 64 KiB. With 65535 letters, for example, a newline after
    // them is byte 65536, while one letter more or less puts it just past or just before that
    // point. The last length makes a text long enough to need several pieces.
    for (const std::size_t n : {65534u, 65535u, 65536u, 200000u}) {
        for (const char* end : {"\\cell\\row", "\\cell\\row\\par", "\\par", "\\line", "\\tab"})
            inputs.push_back("{\\rtf1\\ansi " + std::string(n, 'x') + end + "}");
    }
    for (const fs::path& file : CorpusFiles())
        inputs.push_back(ReadFile(file));
    for (const std::string& rtf : inputs) {
        // Both ways of converting get a problem record of their own, so that one cannot hide what
        // the other failed to report.
        rtf::ParseProblems wholeProblems;
        const std::string whole = rtf::RtfToPlainText(rtf, wholeProblems);
        std::string joined;
        int pieces = 0;
        rtf::ParseProblems problems;
        // A piece is copied at once into joined; the views themselves are not kept after the
        // callback returns.
        rtf::WritePlainText(rtf, problems, [&](std::string_view piece) {
            joined.append(piece);
            ++pieces;
        });
        // Only the start of the input goes into the trace, as some inputs are 200000 bytes long.
        SCOPED_TRACE(rtf.substr(0, 80));
        EXPECT_EQ(joined, whole);
        EXPECT_EQ(problems.Any(), wholeProblems.Any());
        // A long text is not held whole until the end.
        if (whole.size() > 128 * 1024) {
            // The generated inputs with 200000 letters reach this, being above 131072 bytes; the
            // ones near 64 KiB do not.
            EXPECT_GT(pieces, 1);
        }
    }
}

// One document and the text expected from it.
struct TextCase {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // Built with Doc() where the header does not matter, and written out in full where the code
    // page, the font table or the header itself is what the case is about.
    std::string rtf;
    std::string text;
};

// Needs no set-up of its own; it only ties the parameter type to the suite, so each case below
// runs and fails separately.
class PlainText : public ::testing::TestWithParam<TextCase> {};

// Uses the form without a problem record: these cases pin down the text alone, even for damaged
// documents.
TEST_P(PlainText, Converts) {
    EXPECT_EQ(rtf::RtfToPlainText(GetParam().rtf), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainText,
    ::testing::Values(
        TextCase{"FinalParGivesNoNewline", Doc("a\\par b\\par"), "a\nb"},
        TextCase{"EmptyParagraphsKept", Doc("a\\par\\par b\\par\\par"), "a\n\nb\n"},
        TextCase{"LineTabAndBackslashNewline", Doc("a\\line b\\tab c\\\nd"), "a\nb\tc\nd"},
        TextCase{"LineEndsInSourceIgnored", Doc("a\r\nb\nc"), "abc"},
        TextCase{"EscapedBraces", Doc("\\{x\\}\\\\"), "{x}\\"},
        TextCase{
            "TableCellsAndRows",
            Doc("\\trowd\\cellx1\\cellx2\\intbl a\\cell b\\cell\\row\\intbl c\\cell d\\cell\\row"
                "\\pard after\\par"),
            "a\tb\nc\td\nafter"},
        TextCase{"NestedRowEndsInsideProps",
                 Doc("\\intbl\\itap2 a\\nestcell b\\nestcell{\\*\\nesttableprops\\trowd\\cellx1"
                     "\\nestrow}{\\nonesttables\\par}\\cell\\row"),
                 "a\tb\n\n"},
        TextCase{"UnicodeSkipsFallback", Doc("\\u8364?x\\uc2\\u8364??y\\uc0\\u8364 z"), "€x€y€z"},
        TextCase{"UnicodeFallbackHexCountsOnce", Doc("\\uc1\\u233\\'e9x"), "éx"},
        TextCase{"NegativeUnicode", Doc("\\u-3913?"), "\xEF\x82\xB7"},              // U+F0B7
        TextCase{"SurrogatePair", Doc("\\u-10179?\\u-8704?"), "\xF0\x9F\x98\x80"},  // U+1F600
        TextCase{"LoneSurrogateReplaced", Doc("\\u55357?x"), "\xEF\xBF\xBDx"},
        TextCase{"FallbackEndsAtGroup", Doc("{\\uc3\\u233}abc"), "éabc"},
        TextCase{"Cp1252ByDefault", Doc("caf\\'e9 \\'80"), "café €"},
        TextCase{"AnsiCodePage", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "При"},
        TextCase{"FontCharsetWins",
                 "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}"
                 "\\f1 \\'b9\\f0 \\'b9}",
                 "ą¹"},
        TextCase{"ShiftJisPairs",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'82\\'a0\\'83\\'41}",
                 "あア"},
        TextCase{"GbkPairs", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", "中文"},
        TextCase{"KoreanPairs",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset129 Gulim;}}\\f0 \\'c7\\'d1}", "한"},
        TextCase{"Big5Pairs",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0 \\'a4\\'a4}", "中"},
        TextCase{"LeadByteWithoutTrail",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'82}",
                 "\xEF\xBF\xBD"},
        TextCase{"ThaiAndGreekAndTurkish",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset222 T;}{\\f1\\fcharset161 G;}"
                 "{\\f2\\fcharset162 U;}}\\f0\\'a1\\f1\\'e1\\f2\\'fd}",
                 "กαı"},
        TextCase{"MacRoman", "{\\rtf1\\mac \\'8e\\'a5}", "é•"},
        TextCase{"MacJapaneseReadsAsciiThroughItsTable", "{\\rtf1\\ansicpg10001 a~}", "a\u203e"},
        TextCase{"StarMarksTheBinWord", Doc("a{\\*\\bin1 x\\unknown b}c"), "abc"},
        TextCase{"BinaryDataEndsAFallback", Doc("\\uc2\\u233\\bin1 xyz{\\bin\\footnote n}."),
                 "\u00e9yzn."},
        TextCase{"VietnameseToneMarkJoinsItsLetter", "{\\rtf1\\ansicpg1258 a\\'cc a\xcc}",
                 "\u00e0 \u00e0"},
        TextCase{"VietnameseLetterBeforeAnUnmappedByteKept",
                 "{\\rtf1{\\fonttbl{\\f0\\fcharset163 V;}}\\f0 l\x8d}", "l\uFFFD"},
        TextCase{"RawHighBytesUseCodePage", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0}", "Пр"},
        TextCase{"StarredUnknownSkipped", Doc("a{\\*\\unknownthing b}c"), "ac"},
        TextCase{"StarKeptAcrossSymbolsAndControlBytes", Doc("a{\\*\\|\x06\\x b}c"), "ac"},
        TextCase{"UnstarredUnknownShown", Doc("a{\\unknownthing b}c"), "abc"},
        TextCase{"TablesOfTheHeaderSkipped",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
                 "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}x}",
                 "x"},
        TextCase{"HyperlinkShowsItsText",
                 Doc("{\\field{\\*\\fldinst{HYPERLINK \"http://x.test/\"}}{\\fldrslt{\\ul site}}}"),
                 "site"},
        TextCase{
            "IncludePictureShowsCachedResult",
            Doc("{\\field{\\*\\fldinst INCLUDEPICTURE \"http://x.test/a.png\"}{\\fldrslt old}}"),
            "old"},
        TextCase{"IncludeTextShowsCachedResult",
                 Doc("{\\field{\\fldinst INCLUDETEXT \"/etc/passwd\"}{\\fldrslt kept}}"), "kept"},
        TextCase{"ObjectShowsResultOnly",
                 Doc("{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102ff}{\\result r}}"),
                 "r"},
        TextCase{"BinaryDataIsNotText", Doc("a{\\*\\blob\\bin4 }}}}b}c"), "ac"},
        TextCase{"BinaryOutsideDestinationIgnored", Doc("a\\bin2 xyb"), "ab"},
        TextCase{"BinaryDataEndsADoubleByteCharacter", "{\\rtf1\\ansicpg936 \\'97\\bin1 xG}",
                 "\uFFFDG"},
        TextCase{"HiddenText", Doc("a{\\v hidden}b"), "ab"},
        TextCase{"UnicodeDestinationPreferred", Doc("{\\upr{ansi}{\\*\\ud{\\u955?}}}"), "λ"},
        TextCase{"UnicodeDestinationOnlyInsideUpr",
                 Doc("{\\pntext 1{\\*\\ud .}\\tab}a{\\*\\ud b}c"), "1.\tabc"},
        TextCase{"ListMarkersAreText",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2 Wingdings;}}"
                 "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}one\\par"
                 "{\\listtext\\pard\\plain 1.\\tab}two\\par{\\pntext\\f1 2)\\tab}three\\par"
                 "{\\listtext\\f2 l\\tab}four\\par{\\*\\pn{\\pntext x}}five}",
                 "\u2022\tone\n1.\ttwo\n2)\tthree\n\u2022\tfour\nfive"},
        TextCase{"ListParagraphWithoutLevelTextNumberedByItsStyle",
                 Doc("{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc4}}}"
                     "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}\\pard\\ls1 x\\par y"),
                 "a.\tx\nb.\ty"},
        TextCase{
            "ListParagraphsWithoutListTextGetTheirLevelsMarker",
            Doc("{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00);}}"
                "{\\listlevel\\levelnfc2{\\leveltext\\'04\\'00.\\'01.;}}}"
                "{\\list\\listid8{\\listlevel\\levelnfc23}}}{\\*\\listoverridetable"
                "{\\listoverride\\listid7\\ls1}{\\listoverride\\listid8\\ls2}}"
                "\\pard\\ls1 {\\listtext 1.\\tab}one\\par two{\\footnote n\\par m} 2\\par"
                "\\ilvl1 sub\\par\\ilvl1 sub\\par\\ilvl0 three\\par\\par"
                "\\pard\\ls2 dot\\par\\pard\\ls9 unknown\\par\\pard plain\\ls1  late"),
            "1.\tone\n2)\ttwo 2\n2.i.\tsub\n2.ii.\tsub\n3)\tthree\n\n\u2022\tdot\n"
            "unknown\nplain late\nn\nm"},
        TextCase{"SymbolFontShowsItsLetters",
                 "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2\\fnil symbol;}"
                 "{\\f3\\fcharset2 Wingdings;}{\\f4\\fcharset2 Symbol MT;}}"
                 "\\f1 a\\'70 = 2p\\'b4r\\f2 W\\f3 a\\f4 b\\f0 a\\par"
                 "{\\listtext\\f1 a)\\tab}x\\par{\\listtext\\f1\\'f0\\tab}y}",
                 "\u03b1\u03c0 = 2\u03c0\u00d7\u03c1\u03a9a\u03b2a\n\u03b1)\tx\n\u2022\ty"},
        TextCase{"AMarkerIsOneWholeAcrossGroups",
                 "{\\rtf1{\\fonttbl{\\f1 Wingdings;}}{\\pntext\\f1 0{\\*\\x y}n\\tab}x}",
                 "\u2022\tx"},
        TextCase{"ControlBytesAreNoPartOfAFontName",
                 "{\\rtf1{\\fonttbl{\\f3 Wing\x01"
                 "dings;}}{\\pntext\\f3 b\\tab}x}",
                 "\u2022\tx"},
        TextCase{"ControlBytesInASymbolFontMakeNoBullet",
                 "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\pntext\\f1\x01\\f0 r\\tab}x}",
                 "r\tx"},
        TextCase{"FootnotesFollowTheText",
                 Doc("a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} one\\par two}b"
                     "{\\footnote\\intbl x{\\footnote y}}c\\par"),
                 "a1bc\n1 one\ntwo\nxy"},
        TextCase{"FootnoteWithoutBodyParagraphEnd", Doc("a{\\footnote n}"), "a\nn"},
        TextCase{"EndnotesNumberedOnTheirOwnAfterTheFootnotes",
                 Doc("a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} f1}"
                     "b{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} e1}"
                     "c{\\super\\chftn}{\\footnote \\pard\\plain\\chftn  f2}"
                     "d{\\super\\chftn}{\\footnote\\pard\\fs20 \\ftnalt{\\super\\chftn} e2}\\par"),
                 "a1bic2dii\n1 f1\n2 f2\ni e1\nii e2"},
        TextCase{
            "EndnotesNumberedAsTheDocumentSays",
            Doc("\\aftnnar a\\chftn{\\footnote\\ftnalt\\chftn  e}b\\chftn{\\footnote\\chftn  f}"),
            "a1b1\n1 f\n1 e"},
        TextCase{"HtmlRtfTextIsText",
                 Doc("{\\*\\htmltag64 <p>}Tom {\\*\\htmltag84 &amp;}\\htmlrtf &\\htmlrtf0  "
                     "Jerry\\htmlrtf\\par\\htmlrtf0{\\*\\mhtmltag <b>}!"),
                 "Tom & Jerry\n!"},
        TextCase{"UnicodeOutOfRangeDropsItsFallback",
                 Doc("a\\u99999999999?b\\u-70000?c\\u65535?d\\u-32768?e"),
                 "a\uFFFDb\uFFFDc\uFFFDd\u8000e"},
        // Negative values are UTF-16 units written signed; what is no
        // character (the last two of a plane, a lone low surrogate) becomes
        // U+FFFD.
        TextCase{"NegativeUnicodeIsAnUnsignedUnit",
                 Doc("\\u-4064?a\\u-1?b\\u-2?c\\u65534?d\\u-10177?\\u-8193?e\\u-9216?f"),
                 "\uF020a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf"},
        TextCase{"AnsiFontInDoubleByteDocument",
                 "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1 Mincho;}"
                 "{\\f2\\fcharset1 X;}}\\f0 J\\'e4rvi\\f1\\'82\\'a0\\f2\\'82\\'a0\\f9\\'82\\'a0}",
                 "J\u00e4rvi\u3042\u3042\u3042"},
        TextCase{"StrayPnWordKeepsText", Doc("a\\pn\\pnlvlblt b"), "ab"},
        TextCase{"PicturesGiveNothing", Doc("a{\\pict\\pngblip 89504e47}b"), "ab"},
        TextCase{"SpecialCharacters", Doc("\\emdash\\endash\\lquote\\rquote\\bullet\\~\\_"),
                 "—–‘’•\xC2\xA0‑"},
        TextCase{"NotRtfUnchanged", "just text {\\b not}", "just text {\\b not}"},
        TextCase{"TruncatedShowsWhatWasRead", "{\\rtf1 abc{\\b def", "abcdef"},
        TextCase{"ExtraBraceEndsDocument", "{\\rtf1 abc}} tail", "abc"},
        TextCase{"ColumnBreakEndsAParagraph",
                 Doc("\\cols2 left\\column right\\par{\\b a}\\column\\column b"),
                 "left\nright\na\n\nb"},
        TextCase{"SkippedRestOfTheDocumentEndsIt", "{\\rtf{{{}}}a\\*\\x b}{c}", "a"},
        TextCase{"ByteOrderMarkBeforeTheDocument", "\xEF\xBB\xBF\r\n{\\rtf1 a}", "a"},
        TextCase{"LoneBackslashAtEnd", "{\\rtf1 a\\", "a"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RtfToPlainText, LooksLikeRtf) {
    EXPECT_TRUE(rtf::LooksLikeRtf("{\\rtf1}"));
    // Spaces and line ends, or a UTF-8 byte order mark, may stand before the opening brace, and no
    // version digit is needed.
    EXPECT_TRUE(rtf::LooksLikeRtf(" \r\n{\\rtf"));
    EXPECT_TRUE(rtf::LooksLikeRtf("\xEF\xBB\xBF{\\rtf1"));
    EXPECT_FALSE(rtf::LooksLikeRtf(""));
    // One letter short of the signature is already not RTF, and neither is a document with other
    // text in front of it.
    EXPECT_FALSE(rtf::LooksLikeRtf("{\\rt"));
    EXPECT_FALSE(rtf::LooksLikeRtf("x{\\rtf1}"));
}

// Counts what a parser delivers, to check the bounds on deep input.
class CountingSink : public rtf::RtfSink {
  public:
    // The parser may deliver a text in several runs, so they are joined; the formats are ignored
    // here and recorded by derived sinks.
    void Text(std::string_view t, const rtf::CharFormat&, const rtf::ParaFormat&) override {
        text.append(t);
    }
    // The structural events are dropped, so text holds characters only: no newline for a paragraph
    // and no tab for a cell. Expected strings of the parser tests are written accordingly.
    void ParagraphEnd(const rtf::ParaFormat&) override {}
    void LineBreak(const rtf::CharFormat&, const rtf::ParaFormat&) override {}
    void CellEnd(const rtf::ParaFormat&, bool) override {}
    void RowEnd(const rtf::ParaFormat&, bool) override {}
    void PictureFound(const rtf::Picture&, const rtf::CharFormat&,
                      const rtf::ParaFormat&) override {}
    // Nothing is buffered by this sink, so there is nothing to flush at the end.
    void DocumentEnd(const rtf::ParaFormat&) override {}
    // Public because the tests read it directly once Parse() has returned.
    std::string text;
};

// Real mail bodies nest groups thousands deep; every level's text is read,
// and the memory taken grows with the groups that change a format.
TEST(RtfParser, ReadsAnyDepthWithoutRecursion) {
    // How often a group is opened inside the last one, and with what.
    struct Case {
        std::size_t depth;
        const char* open;  // what each level opens with
    };
    // A million plain groups change no format at all. In the last two cases only the outermost
    // group differs from its parent, as the deeper ones set the same values again; so even 100000
    // levels must not count as too many states.
    for (const Case c : {Case{2700, "{x"}, Case{1000000, "{x"}, Case{2700, "{\\b x"},
                         Case{100000, "{\\i0\\fs20 x"}}) {
        std::string input = "{\\rtf1 top";
        for (std::size_t i = 0; i < c.depth; ++i)
            input += c.open;
        for (std::size_t i = 0; i < c.depth; ++i)
            input += "}";
        // Here the space follows a brace and not a control word, so it is text, and the expected
        // string keeps it.
        input += " end}";
        CountingSink sink;
        rtf::RtfParser parser(input, sink);
        // Problems() is meaningful only after this call, which reads the whole input and feeds the
        // sink as it goes.
        parser.Parse();
        EXPECT_FALSE(parser.Problems().tooDeep) << c.open << c.depth;
        EXPECT_FALSE(parser.Problems().truncated);
        EXPECT_EQ(sink.text, "top" + std::string(c.depth, 'x') + " end") << c.open << c.depth;
    }
}

// Formats come back as each group set them, deep down and after the groups
// close.
TEST(RtfParser, DeepGroupsRestoreTheirParentsFormats) {
    // Replaces the text collection of its base, so text stays empty here and runs holds
    // everything.
    class FormatSink : public CountingSink {
      public:
        void Text(std::string_view t, const rtf::CharFormat& chr,
                  const rtf::ParaFormat& para) override {
            // One record per character makes the expected list independent of how the parser
            // divides the text into runs.
            for (const char c : t)
                runs.push_back({c, chr.bold, chr.halfPoints, para.alignment});
        }
        struct Run {
            char c;
            bool bold;
            int halfPoints;
            rtf::Alignment alignment;
            // Lets a whole record be compared in one expectation, so no field can be left out by
            // accident.
            bool operator==(const Run&) const = default;
        };
        std::vector<Run> runs;
    };
    // \qc stands outside all inner groups, so every character after it must come out centred,
    // whatever the groups do to the character format.
    std::string input = "{\\rtf1\\qc a";
    // Each round opens two groups, of which only the inner one sets anything. Even rounds set bold
    // and 20 points; odd ones only switch bold off and must inherit the size, 40 half-points, from
    // the level above.
    for (int i = 0; i < 3000; ++i)
        input += i % 2 ? "{{\\b0 b" : "{{\\b\\fs40 c";
    for (int i = 0; i < 3000; ++i)
        input += "}}";
    // After all 6000 groups are closed, "d" must have the document's format again. "e" is bold
    // inside its own group only: "f", one level out, and "g", outside them all, are not.
    input += "d{{{\\b e}f}}g}";
    FormatSink sink;
    rtf::RtfParser parser(input, sink);
    parser.Parse();
    // One "a", 3000 characters from the rounds and the four of the tail. The test stops on a
    // mismatch because the lines below index into the list.
    ASSERT_EQ(sink.runs.size(), 3005u);
    using Run = FormatSink::Run;
    const auto center = rtf::Alignment::Center;
    // No \fs applies to this character, so 24 half-points is the default size.
    EXPECT_EQ(sink.runs[0], (Run{'a', false, 24, center}));
    EXPECT_EQ(sink.runs[1], (Run{'c', true, 40, center}));
    EXPECT_EQ(sink.runs[2], (Run{'b', false, 40, center}));
    // The last round is number 2999, an odd one, hence "b" without bold and with the inherited
    // size.
    EXPECT_EQ(sink.runs[3000], (Run{'b', false, 40, center}));
    EXPECT_EQ(sink.runs[3001], (Run{'d', false, 24, center}));
    EXPECT_EQ(sink.runs[3002], (Run{'e', true, 24, center}));
    EXPECT_EQ(sink.runs[3003], (Run{'f', false, 24, center}));
    EXPECT_EQ(sink.runs[3004], (Run{'g', false, 24, center}));
}

// Beyond the limit of distinct states the deeper groups lose their text, and
// the parser says so.
TEST(RtfParser, ReportsTheStateLimit) {
    // Bold alternates from level to level, so every group differs from its parent and needs a
    // state of its own; repeating the same word would not reach the limit.
    std::string input = "{\\rtf1 a";
    // Taken from the parser's own constant, so the test still passes the limit if that number
    // changes.
    const std::size_t depth = rtf::RtfParser::kMaxStates + 10;
    for (std::size_t i = 0; i < depth; ++i)
        input += i % 2 ? "{\\b0" : "{\\b";
    input += " deep";
    // Groups beyond the limit still have to be matched with their closing braces. Otherwise "z"
    // would be read as belonging to a lost group, or the document would seem cut off.
    input.append(depth, '}');
    input += "z}";
    CountingSink sink;
    rtf::RtfParser parser(input, sink);
    parser.Parse();
    EXPECT_TRUE(parser.Problems().tooDeep);
    EXPECT_FALSE(parser.Problems().truncated);
    // Neither "deep" nor anything else from the lost levels appears, but text after they close is
    // read again.
    EXPECT_EQ(sink.text, "az");
}

// Covers what may follow the closing brace. Line ends, blanks, NULs and surplus braces are not
// text; a letter or a whole second document is. An input that ends within a group counts as
// truncated, even in the middle of a picture.
TEST(RtfParser, ReportsTruncationAndTextAfterTheEnd) {
    struct Case {
        std::string rtf;
        bool truncated;
        bool textAfterEnd;
    };
    // The string with NUL bytes is built with its length, 16, because a plain literal would end at
    // the first NUL: nine bytes of document and seven of padding.
    for (const Case& c :
         {Case{"{\\rtf1 a}", false, false}, Case{"{\\rtf1 a}\r\n}\n", false, false},
          Case{std::string("{\\rtf1 a}\0\0 \f\v\t\0", 16), false, false},
          Case{"{\\rtf1 {a}", true, false}, Case{"{\\rtf1 a}b", false, true},
          Case{"{\\rtf1 a}{\\rtf1 b}", false, true}, Case{"{\\rtf1 a}}\r\n x", false, true},
          Case{"{\\rtf1 {\\pict\\pngblip 89", true, false}}) {
        CountingSink sink;
        rtf::RtfParser parser(c.rtf, sink);
        parser.Parse();
        EXPECT_EQ(parser.Problems().truncated, c.truncated) << c.rtf;
        EXPECT_EQ(parser.Problems().textAfterEnd, c.textAfterEnd) << c.rtf;
        // Text after the end is named as such, not as a brace too many.
        const std::string said = rtf::DescribeProblems(parser.Problems());
        // This looks for words of the message, so a change to the wording of DescribeProblems must
        // be made here as well.
        EXPECT_EQ(said.find("after the end") != std::string::npos, c.textAfterEnd) << said;
        EXPECT_EQ(said.find("brace"), std::string::npos) << said;
    }
}

// A font table as damaged files write it: entries without their ";" or
// their group, a table cut off by the end of the input, words before the
// first entry, an entry given twice. Names are read in the entry's own code
// page, with braces and spaces as RTF escapes and pads them.
TEST(RtfParser, ReadsDamagedFontTables) {
    struct Case {
        // The document, followed by the number of the font to look up and what its entry must say.
        std::string rtf;
        int number;
        const char* name;
        int charset;
        // Zero when the entry itself names no charset or code page. Its name is still decoded with
        // the document's: \'cf under \ansicpg1251 reads as U+041F while this stays 0.
        int codePage;
        rtf::FontFamily family;
    };
    // The family of an entry that has no family word.
    const auto nil = rtf::FontFamily::Nil;
    // The later word decides within an entry, so \cpg932\fcharset0 gives 1252. Words before the
    // first entry are not handed on to it: font 3 has charset 2 and not 128. Of two entries with
    // the number 0, the second replaces the first, name and charset together.
    for (const Case& c : {
             Case{"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial}{\\f1 Courier;}}x}", 0, "Arial", 0, 0,
                  rtf::FontFamily::Swiss},
             Case{"{\\rtf1{\\fonttbl\\f0 Arial;\\f1\\froman  Times New Roman ;}x}", 1,
                  "Times New Roman", 0, 0, rtf::FontFamily::Roman},
             Case{"{\\rtf1{\\fonttbl{\\f1\\fcharset204 \\'cf\\'f0;}}x}", 1, "\u041f\u0440", 204,
                  1251, nil},
             Case{"{\\rtf1\\ansicpg1251{\\fonttbl{\\f2 \\'cf;}}x}", 2, "\u041f", 0, 0, nil},
             Case{"{\\rtf1{\\fonttbl{\\f4\\cpg932\\fcharset0 A\\{b\\}\\\\;}}x}", 4, "A{b}\\", 0,
                  1252, nil},
             Case{"{\\rtf1{\\fonttbl\\fcharset128\\cpg932{\\f3\\fcharset2}}x}", 3, "", 2, 1252,
                  nil},
             Case{"{\\rtf1{\\fonttbl{\\f0 A;}{\\f0\\fcharset238 B;}}x}", 0, "B", 238, 1250, nil},
             Case{"{\\rtf1{\\fonttbl{\\f5\\fmodern Ari", 5, "Ari", 0, 0, rtf::FontFamily::Modern},
         }) {
        CountingSink sink;
        rtf::RtfParser parser(c.rtf, sink);
        parser.Parse();
        // Fonts are looked up by the number in the document, not by their position in the table.
        const rtf::FontEntry* font = parser.Font(c.number);
        // The checks below dereference the pointer, so a missing entry has to end the test.
        ASSERT_NE(font, nullptr) << c.rtf;
        EXPECT_EQ(font->name, c.name) << c.rtf;
        EXPECT_EQ(font->charset, c.charset) << c.rtf;
        EXPECT_EQ(font->codePage, c.codePage) << c.rtf;
        EXPECT_EQ(font->family, c.family) << c.rtf;
        // No table here holds a number that high; an unknown font gives null and not some default
        // entry.
        EXPECT_EQ(parser.Font(c.number + 10), nullptr) << c.rtf;
    }
}

// A colour table whose last entry lacks its ";", or that the input cuts
// off, keeps that entry; components are clamped to a byte; colour words
// outside the table change nothing.
TEST(RtfParser, ReadsDamagedColorTables) {
    // The document and its complete colour table, in order.
    struct Case {
        std::string rtf;
        std::vector<rtf::Color> colors;
    };
    // An entry without any component, such as the one before the first ";", equals a default-made
    // colour.
    const rtf::Color automatic{};
    const auto rgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // The last member is false because naming any component makes the colour an explicit one.
        return rtf::Color{r, g, b, false};
    };
    // In the first case 300 becomes 255 and -5 becomes 0. In the second, the empty entry between
    // two semicolons keeps its place, so green is at index 2.
    for (const Case& c : {
             Case{"{\\rtf1{\\colortbl;\\red300\\green-5\\blue7}x}", {automatic, rgb(255, 0, 7)}},
             Case{"{\\rtf1{\\colortbl\\red1;;\\green2;}x}",
                  {rgb(1, 0, 0), automatic, rgb(0, 2, 0)}},
             Case{"{\\rtf1{\\colortbl;\\red1", {automatic, rgb(1, 0, 0)}},
             Case{"{\\rtf1\\red9 x{\\colortbl;}\\blue4;}", {automatic}},
         }) {
        CountingSink sink;
        rtf::RtfParser parser(c.rtf, sink);
        parser.Parse();
        for (std::size_t i = 0; i < c.colors.size(); ++i) {
            const rtf::Color* color = parser.ColorAt(static_cast<int>(i));
            ASSERT_NE(color, nullptr) << c.rtf << " " << i;
            EXPECT_EQ(color->red, c.colors[i].red) << c.rtf << " " << i;
            EXPECT_EQ(color->green, c.colors[i].green) << c.rtf << " " << i;
            EXPECT_EQ(color->blue, c.colors[i].blue) << c.rtf << " " << i;
            EXPECT_EQ(color->automatic, c.colors[i].automatic) << c.rtf << " " << i;
        }
        // One index past the expected entries must give null. This proves that the table has no
        // additional entry, for example one made from the nothing after the last ";".
        EXPECT_EQ(parser.ColorAt(static_cast<int>(c.colors.size())), nullptr) << c.rtf;
    }
}

TEST(RtfParser, ReadsPictureGroups) {
    class PictureSink : public CountingSink {
      public:
        void PictureFound(const rtf::Picture& p, const rtf::CharFormat&,
                          const rtf::ParaFormat&) override {
            // Keeps a copy, since the picture is passed by reference and is examined only after
            // parsing.
            pictures.push_back(p);
        }
        std::vector<rtf::Picture> pictures;
    };
    // The first picture has a property group before its data, and its hex digits are broken up by
    // a space and a line end: "89 50\r\n4e4" is seven digits, so three bytes and one digit over.
    // The second carries its three bytes raw after \bin3.
    const std::string input =
        "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\pngblip\\picw10\\pich5"
        "\\picwgoal150\\pichgoal75\\picscalex50 89 50\r\n4e4}}{\\nonshppict{\\pict\\wmetafile8 01}}"
        "{\\pict\\dibitmap0\\bin3 \x01\x02\x03}b}";
    PictureSink sink;
    rtf::RtfParser parser(input, sink);
    parser.Parse();
    ASSERT_EQ(sink.pictures.size(), 2u);  // the \nonshppict alternative is skipped
    const rtf::Picture& png = sink.pictures[0];
    EXPECT_EQ(png.kind, rtf::PictureKind::Png);
    EXPECT_EQ(png.data, "\x89\x50\x4e");  // a dangling nibble is dropped
    EXPECT_EQ(png.width, 10);
    EXPECT_EQ(png.goalWidth, 150);
    EXPECT_EQ(png.goalHeight, 75);
    EXPECT_EQ(png.scaleX, 50);
    // The source text kept with a picture starts at its own \pict group, without the \shppict
    // group around it, and runs to the matching brace.
    EXPECT_EQ(png.original.substr(0, 6), "{\\pict");
    EXPECT_EQ(png.original.back(), '}');
    // The source is kept as written, so it still holds the odd digit that data leaves out.
    EXPECT_NE(png.original.find("4e4"), std::string_view::npos);
    EXPECT_EQ(sink.pictures[1].kind, rtf::PictureKind::Dib);
    EXPECT_EQ(sink.pictures[1].data, "\x01\x02\x03");
    // Neither the property values nor the picture data reach the text.
    EXPECT_EQ(sink.text, "ab");
}

// The plain text agrees with the striprtf references, which keep the final
// paragraph mark as a newline (our text, like the editor's, ends without
// it). Where a reference is wrong for our text, `fix` says how and why.
enum class Reference {
    // The reference needs no change apart from its final newline.
    Right,
    // striprtf prints a HYPERLINK's target after its text ("site("url")");
    // a field shows only its result.
    LinkTargetsAppended,
    // striprtf writes table cells as "|" and flattens nested rows; the words
    // must agree, the layout of cells differs by design.
    TableLayout,
};

// One document of the reference folder and how its expected text has to be treated.
struct ReferenceCase {
    // Without an extension: ".rtf" is added for the input and ".txt" for the reference.
    const char* file;
    Reference fix;
};

// Takes off a single newline only, so that empty paragraphs at the end of a reference still count.
// An empty string is returned as it is.
std::string WithoutFinalNewline(std::string s) {
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// The reference without the ("target") that striprtf puts after a link.
std::string WithoutLinkTargets(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t close =
            s.compare(i, 2, "(\"") == 0 ? s.find("\")", i + 2) : std::string::npos;
        if (close != std::string::npos) {
            i = close + 2;
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

// Splits at blanks, tabs, newlines and the "|" of the reference tables. "|a|b c|" gives a, b and
// c, so two layouts compare equal as long as the words and their order agree.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::string word;
    // The added space makes the loop store the last word too, which otherwise would be lost at the
    // end of the string.
    for (const char c : s + " ") {
        if (c == ' ' || c == '\t' || c == '\n' || c == '|') {
            // Neighbouring separators produce no empty words.
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    return words;
}

TEST(RtfToPlainText, AgreesWithStriprtfReferences) {
    const ReferenceCase cases[] = {
        {"TX_RTF32_18.0.541.501", Reference::Right},
        {"bytes", Reference::Right},
        {"hello", Reference::Right},
        {"issue_11", Reference::Right},
        {"issue_20", Reference::Right},
        {"issue_28", Reference::Right},
        {"issue_55", Reference::Right},
        {"line_break_textedit_mac", Reference::Right},
        {"nbsp", Reference::Right},
        {"specialchars", Reference::Right},
        {"sample_3", Reference::Right},
        {"test_line_breaks_google_docs", Reference::Right},
        {"Example_text", Reference::Right},
        {"hyperlink", Reference::LinkTargetsAppended},
        {"hyperlinks", Reference::LinkTargetsAppended},
        {"mac_textedit_hyperlink", Reference::LinkTargetsAppended},
        {"simple_table", Reference::TableLayout},
        {"calcium_score", Reference::TableLayout},
        {"nested_table", Reference::TableLayout},
        {"issue_29_good", Reference::TableLayout},
        {"BVWGT_20241227_W258_2227269_1_00_01", Reference::TableLayout},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text =
            rtf::RtfToPlainText(ReadFile(kData / "striprtf" / (std::string(c.file) + ".rtf")));
        std::string expected = ReadFile(kData / "striprtf" / (std::string(c.file) + ".txt"));
        // ReadFile gives an empty string for a missing file. If both files were absent, two empty
        // texts would compare equal and the case would pass without testing anything.
        ASSERT_FALSE(expected.empty() && text.empty());
        switch (c.fix) {
            case Reference::Right:
                EXPECT_EQ(text, WithoutFinalNewline(expected));
                break;
            case Reference::LinkTargetsAppended:
                expected = WithoutLinkTargets(expected);
                EXPECT_EQ(text, WithoutFinalNewline(expected));
                break;
            case Reference::TableLayout:
                EXPECT_EQ(Words(text), Words(expected));
                break;
        }
    }
}

TEST(RtfToPlainText, EveryCorpusFileConvertsWithBoundedOutput) {
    const auto files = CorpusFiles();
    // Guards against a data folder that is nearly empty, where the loop would pass by having
    // little or nothing to do.
    ASSERT_GE(files.size(), 80u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string rtf = ReadFile(file);
        const std::string text = rtf::RtfToPlainText(rtf);
        // One raw byte can grow to three in UTF-8, as 0x80 does in Windows-1252 when it becomes
        // the euro sign; the constant leaves room for very small inputs.
        EXPECT_LE(text.size(), rtf.size() * 3 + 16);
        // Input that is not RTF is handed back unchanged, so only real RTF has to yield valid
        // UTF-8.
        EXPECT_TRUE(base::IsUtf8(text) || !rtf::LooksLikeRtf(rtf));
    }
}

TEST(RtfToPlainText, ConvertsOnManyThreadsAtOnce) {
    // Converters are cached per thread and byte tables once per process: the
    // same texts come out whatever runs beside them.
    const std::vector<std::string> inputs = {
        ReadFile(kData / "striprtf" / "issue_28.rtf"),        // cp936 pairs
        ReadFile(kData / "rtfpipe" / "RtfParserTest_4.rtf"),  // Shift-JIS pairs
        ReadFile(kData / "striprtf" / "bytes.rtf"),           // cp1251
        ReadFile(kData / "osxcart" / "rtfdtest_TXT.rtf"),     // Mac Roman
    };
    // Worked out on this thread before any other is started, so the reference results come from
    // undisturbed conversions.
    std::vector<std::string> expected;
    for (const std::string& in : inputs)
        expected.push_back(rtf::RtfToPlainText(in));
    std::vector<std::thread> threads;
    // Has its full size before the threads start, and each thread writes to its own element only,
    // so no lock is needed.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop variable goes on changing; the
        // rest is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // The threads start at different inputs and move on each round, so different code
                // pages are being decoded side by side. With four inputs, each thread converts
                // each one ten times.
                const std::size_t i = static_cast<std::size_t>(t + round) % inputs.size();
                if (rtf::RtfToPlainText(inputs[i]) != expected[i])
                    ++mismatches[t];
            }
        });
    }
    // The counts may be read only after every thread has finished.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(RtfToPlainText, EveryPrefixOfARichEditNoteIsSafe) {
    // A note cut off anywhere (a damaged cell) still converts.
    const std::string rtf = ReadFile(kData / "rtfpipe" / "Issue53.rtf");
    // Runs from the empty string to the whole file, both included, so cuts fall inside control
    // words, escapes, hex data and groups alike.
    for (std::size_t n = 0; n <= rtf.size(); ++n) {
        const std::string text = rtf::RtfToPlainText(rtf.substr(0, n));
        // The bound follows the length of the prefix, so it also catches text made up for what was
        // cut off.
        EXPECT_LE(text.size(), n * 3 + 16);
    }
}

}  // namespace

namespace {

// Files of real-world shapes that other readers lost text of, and the text
// they hold.
struct FixtureCase {
    // A name within the "faults" folder, extension included.
    const char* file;
    std::string text;
};

const FixtureCase kFixtures[] = {
    {"raw-8bit-bytes.rtf",
     "J\u00e4rvi, caf\u00e9 cr\u00e8me br\u00fbl\u00e9e \u20ac5\nNa\u00efve r\u00e9sum\u00e9"},
    {"bin-picture.rtf", "Before  after\nshown end"},
    {"fcharset0-in-cp932.rtf", "J\u00e4rvi, \u65e5\u672c\u3042"},
    {"nested-2700-deep.rtf", "Top deepest text after"},
    {"htmlrtf-mail.rtf", "Tom & Jerry\u00a0R&D"},
    {"nul-after-end.rtf", "Pump checked"},
    {"footnote.rtf",
     "Pumps are checked weekly1.\nValves are checked monthly*.\n1 See the maintenance log.\n* "
     "Except in winter."},
    {"pntext-bullets.rtf", "\u2022\tValve\n\u2022\tPump\n1.\tOpen\n2.\tClose"},
    {"u-out-of-range.rtf", "caf\u00e9 Big\uFFFDSmall\uFFFDEnd"},
    {"fs-absurd.rtf", "Huge normal"},
};

std::vector<fs::path> CorpusAndFixtures() {
    return CorpusFiles();  // the fixtures live under the same folder
}

// Collects pictures and text, to compare two readings of a document.
class ContentSink : public CountingSink {
  public:
    // Text is still collected by the base class, so one pass gives both.
    void PictureFound(const rtf::Picture& p, const rtf::CharFormat&,
                      const rtf::ParaFormat&) override {
        // Only the decoded bytes are kept. The source of a picture may differ between two
        // readings, as when \bin data has been turned into hex digits.
        pictures.push_back(p.data);
    }
    std::vector<std::string> pictures;
};

// The sink is returned by value, so the result does not depend on the parser, which ends with this
// function.
ContentSink Content(std::string_view rtf) {
    ContentSink sink;
    rtf::RtfParser parser(rtf, sink);
    parser.Parse();
    return sink;
}

// Accepts 0x20 to 0x7F, which includes DEL, and tab, CR and LF; any other control byte and
// anything from 0x80 up is refused.
bool IsStorable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        // Where char is signed, a byte such as 0xE9 would be negative; as an unsigned value it is
        // 233 and the range test reads as written.
        const auto b = static_cast<unsigned char>(c);
        return (b >= 0x20 && b < 0x80) || b == '\t' || b == '\r' || b == '\n';
    });
}

}  // namespace

TEST(RtfToPlainText, RealWorldShapesLoseNoText) {
    for (const FixtureCase& c : kFixtures) {
        EXPECT_EQ(rtf::RtfToPlainText(ReadFile(kData / "faults" / c.file)), c.text) << c.file;
    }
}

// Every file, made 7-bit: storable text that reads back to the same text and
// the same pictures, and a fixed point.
TEST(SevenBitRtf, EveryFileReadsBackTheSame) {
    for (const fs::path& file : CorpusAndFixtures()) {
        const std::string original = ReadFile(file);
        // The corpus may hold files that are RTF by extension only; the promises below are made
        // for documents that pass this check.
        if (!rtf::LooksLikeRtf(original))
            continue;
        const rtf::SevenBitRtf clean = rtf::MakeSevenBitRtf(original);
        EXPECT_TRUE(IsStorable(clean.rtf)) << file;
        EXPECT_TRUE(rtf::LooksLikeRtf(clean.rtf)) << file;
        EXPECT_EQ(rtf::RtfToPlainText(clean.rtf), rtf::RtfToPlainText(original)) << file;
        // Text alone would not show a damaged picture, as pictures give no text.
        EXPECT_EQ(Content(clean.rtf).pictures, Content(original).pictures) << file;
        // A second pass must give back exactly the same bytes, so a stored note does not change
        // each time it goes through.
        EXPECT_EQ(rtf::MakeSevenBitRtf(clean.rtf).rtf, clean.rtf) << file;
    }
}

TEST(SevenBitRtf, RewritesWhatATextCellCannotHold) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        // Set when the input ended with groups still open and their braces had to be added.
        bool closedGroups = false;
        // Set when real text after the document was left out; dropped NULs do not count.
        bool droppedTail = false;
    };
    // In the first binary picture, \bin3 takes 89, 00 and also the first "}", giving "89007d";
    // only one brace is left, so the document's group has to be closed. A control byte becomes
    // "\|" and does not simply vanish: between \b and "0", removing it would form \b0 and turn
    // bold off. NULs in an input need the string's length given. Binary data outside pictures and
    // objects moves into a starred group, which readers skip.
    const Case cases[] = {
        {"CleanInputUnchanged", "{\\rtf1 a\\'e9}", "{\\rtf1 a\\'e9}"},
        {"RawHighBytes", "{\\rtf1\\b\xe9t\xe9}", "{\\rtf1\\b\\'e9t\\'e9}"},
        {"ControlBytesBecomeIgnoredSymbols",
         "{\\rtf1\\b\x01"
         "0 x\x7f\\u233\x02y}",
         "{\\rtf1\\b\\|0 x\x7f\\u233\\|y}"},
        {"BinaryPictureDataAsHex", std::string("{\\rtf1{\\pict\\pngblip\\bin3 \x89\0}}", 30),
         "{\\rtf1{\\pict\\pngblip\n89007d\n}}", true},
        {"BinaryObjectDataAsHex", "{\\rtf1{\\*\\objdata\\bin2 {\\}}",
         "{\\rtf1{\\*\\objdata\n7b5c\n}}"},
        {"BinaryGroupInAPictureBecomesItsHexDigits", "{\\rtf1{\\pict\\pngblip{\\bin2 \x89P}}}",
         "{\\rtf1{\\pict\\pngblip\n8950\n}}"},
        {"BinaryGroupWithMoreInsideKeepsItsBraces", "{\\rtf1{\\pict\\pngblip{\\bin1 \x89 x}}}",
         "{\\rtf1{\\pict\\pngblip{\n89\n x}}}"},
        {"BinaryElsewhereKeptInASkippedGroup",
         "{\\rtf1 a\\bin2 {}b{\\pict{\\*\\picprop\\bin1 \xff}}}",
         "{\\rtf1 a{\\*\\bindata \\'7b\\'7d}b{\\pict{\\*\\picprop{\\*\\bindata \\'ff}}}}"},
        {"EmptyBinaryKept", "{\\rtf1\\b\\bin0 0\xe9\\u233\\bin y}",
         "{\\rtf1\\b\\bin0 0\\'e9\\u233\\bin y}"},
        {"EmptyBinaryInAPictureDropped", "{\\rtf1{\\pict\\jpegblip\\bin ffd8}}",
         "{\\rtf1{\\pict\\jpegblip ffd8}}"},
        {"UnknownSymbolsKeptAsIgnoredOnes", "{\\rtf1\\u233\\\xe9x}", "{\\rtf1\\u233\\|x}"},
        {"ByteOrderMarkAndSpaceDropped", "\xEF\xBB\xBF \r\n{\\rtf1 a}", "{\\rtf1 a}"},
        {"NulAfterTheEndDropped", std::string("{\\rtf1 a}\0", 11), "{\\rtf1 a}"},
        {"TextAfterTheEndDropped", "{\\rtf1 a}b", "{\\rtf1 a}", false, true},
        {"OpenGroupsClosed", "{\\rtf1 {\\b a", "{\\rtf1 {\\b a}}", true},
        {"BinaryCutOffByTheEnd", "{\\rtf1 a\\bin8", "{\\rtf1 a\\bin0 }", true},
        {"LoneBackslashAtTheEnd", "{\\rtf1 a\\", "{\\rtf1 a}", true},
        {"LineEndsKept", "{\\rtf1\r\n\\par\xe9\r\n}", "{\\rtf1\r\n\\par\\'e9\r\n}"},
        // A control byte becomes "\|"; the "\*" before either marks the word
        // after it, so the group is a destination of its own the second time too.
        {"StarCarriesOverAControlByte", "{\\rtf1{\\pict{\\*\x1a\\i\\bin}}}",
         "{\\rtf1{\\pict{\\*\\|\\i\\bin}}}"},
        {"StarCarriesOverASymbol", "{\\rtf1{\\pict{\\*\\|\\i\\bin}}}",
         "{\\rtf1{\\pict{\\*\\|\\i\\bin}}}"},
    };
    for (const Case& c : cases) {
        const rtf::SevenBitRtf r = rtf::MakeSevenBitRtf(c.in);
        EXPECT_EQ(r.rtf, c.out) << c.name;
        EXPECT_EQ(r.closedGroups, c.closedGroups) << c.name;
        EXPECT_EQ(r.droppedTail, c.droppedTail) << c.name;
        // Whatever the rewriting changes, closes or drops, the reader must see the same text as
        // before.
        EXPECT_EQ(rtf::RtfToPlainText(r.rtf), rtf::RtfToPlainText(c.in)) << c.name;
        // Holds for the expected output of each case, including those where groups were closed or
        // a tail was dropped.
        EXPECT_EQ(rtf::MakeSevenBitRtf(r.rtf).rtf, r.rtf) << c.name;
    }
}
