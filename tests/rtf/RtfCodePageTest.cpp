// The reader's code pages against the system converter, byte by byte, and
// Hebrew notes read, written and read again through both readers.

#include <gtest/gtest.h>
#include <iconv.h>

#include <QTextDocument>

#include <ostream>
#include <string>
#include <string_view>

#include "QtGuiTestApp.h"
#include "rtf/core/CodePage.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/RtfReader.h"
#include "rtf/qt/RtfWriter.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct NamedCodePage {
    int codePage;
    const char* systemName;  // the system converter's name for it
    bool oneByte = true;     // false: characters may take more than one byte
};

// Every code page the reader reads through the system converter.
constexpr NamedCodePage kCodePages[] = {
    {437, "CP437"},
    {850, "CP850"},
    {866, "CP866"},
    {874, "CP874"},
    {932, "CP932", false},
    {936, "CP936", false},
    {949, "CP949", false},
    {950, "CP950", false},
    {1250, "CP1250"},
    {1251, "CP1251"},
    {1252, "CP1252"},
    {1253, "CP1253"},
    {1254, "CP1254"},
    {1255, "CP1255"},
    {1256, "CP1256"},
    {1257, "CP1257"},
    {1258, "CP1258"},
    {1361, "JOHAB", false},
    {10000, "MACINTOSH"},
    {10001, "SHIFT_JIS", false},
    {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"},
    {20866, "KOI8-R"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28595, "ISO-8859-5"},
    {28597, "ISO-8859-7"},
    {54936, "GB18030", false},
    {65001, "UTF-8", false},
};

void PrintTo(const NamedCodePage& page, std::ostream* os) {
    *os << page.codePage;
}

// What the system converter makes of one byte on its own, with whatever it
// holds back for a mark that might follow given out at the end; U+FFFD for a
// byte it does not map or that needs more bytes after it.
std::string SystemByte(iconv_t cd, unsigned char byte) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char out[16];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return std::string(kReplacement);
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return std::string(kReplacement);
    return std::string(out, outPtr);
}

std::string Decoded(int codePage, std::string_view bytes) {
    std::string out;
    rtf::AppendDecoded(codePage, bytes, out);
    return out;
}

class CodePageBytes : public ::testing::TestWithParam<NamedCodePage> {};

TEST_P(CodePageBytes, EveryByteIsWhatTheSystemConverterGivesForIt) {
    const NamedCodePage page = GetParam();
    iconv_t cd = iconv_open("UTF-8", page.systemName);
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "no system converter for " << page.systemName;
    int letters = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string expected = SystemByte(cd, static_cast<unsigned char>(b));
        const std::string got = Decoded(page.codePage, std::string(1, static_cast<char>(b)));
        EXPECT_EQ(got, expected) << page.codePage << " byte 0x" << std::hex << b;
        if (expected != kReplacement)
            ++letters;
    }
    iconv_close(cd);
    // Multi-byte pages leave most high bytes waiting for a trail byte; the
    // one-byte pages map nearly all of them.
    if (page.oneByte) {
        EXPECT_GT(letters, 90) << page.codePage;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageBytes, ::testing::ValuesIn(kCodePages),
                         [](const auto& testInfo) {
                             return std::to_string(testInfo.param.codePage);
                         });

// Each charset a font may name stands for a code page tested above.
TEST(CodePage, EveryMappedCharsetIsATestedCodePage) {
    int mapped = 0;
    for (int charset = 0; charset < 256; ++charset) {
        const int codePage = rtf::CodePageFromCharset(charset);
        if (codePage == 0)
            continue;
        ++mapped;
        bool tested = false;
        for (const NamedCodePage& page : kCodePages)
            tested = tested || page.codePage == codePage;
        EXPECT_TRUE(tested) << "charset " << charset << " reads as " << codePage;
    }
    EXPECT_GE(mapped, 20);
    EXPECT_EQ(rtf::CodePageFromCharset(177), 1255);
}

struct KnownString {
    int codePage;
    std::string bytes;
    std::string text;
};

void PrintTo(const KnownString& known, std::ostream* os) {
    *os << known.codePage << " \"" << known.text << '"';
}

class CodePageStrings : public ::testing::TestWithParam<KnownString> {};

TEST_P(CodePageStrings, Decode) {
    EXPECT_EQ(Decoded(GetParam().codePage, GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Known, CodePageStrings,
    ::testing::Values(KnownString{932, "\x82\xa0\x83\x41\xb1", "あアｱ"},
                      KnownString{932, "a\x82", "a\uFFFD"},  // a lead byte without its trail
                      KnownString{936, "\xd6\xd0\xce\xc4", "中文"},
                      KnownString{949, "\xc7\xd1\xb1\xdb", "한글"},
                      KnownString{950, "\xa4\xa4\xa4\xe5", "中文"},
                      KnownString{1361, "\xd0\x65\x5c", "한\u20a9"},
                      KnownString{10001, "\x5c\x82\xa0", "¥あ"},
                      KnownString{54936, "\x81\x30\x81\x30\x95\x32\x82\x36", "\u0080\U00020000"},
                      KnownString{65001, "\xe2\x82\xac\xc3\xa9", "€é"},
                      // A base letter the converter keeps for a tone mark is given out at
                      // the end of the run, whether a mark follows or not.
                      KnownString{1258, "a\xec", "\u00e1"}, KnownString{1258, "\xc3", "\u0102"},
                      KnownString{1258, "x\xc3\xff", "x\u0102\u00ff"},
                      // Hebrew letters and points one by one, as written.
                      KnownString{1255, "\xf9\xc8\xd1\xec\xe5\xc9\xed",
                                  "\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd"},
                      KnownString{1255, "\xfa\xe0\xa4", "\u05ea\u05d0\u20aa"}),
    [](const auto& testInfo) {
        return "cp" + std::to_string(testInfo.param.codePage) + "_" +
               std::to_string(testInfo.index);
    });

// "Shalom" with its points, as cp1255 bytes and as the text they stand for.
constexpr const char* kShalomBytes = "\\'f9\\'c8\\'d1\\'ec\\'e5\\'c9\\'ed";
const QString kShalom = QString::fromUtf8("\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd");

struct HebrewNote {
    const char* name;
    std::string rtf;
};

void PrintTo(const HebrewNote& note, std::ostream* os) {
    *os << note.rtf;
}

class HebrewNotes : public ::testing::TestWithParam<HebrewNote> {};

TEST_P(HebrewNotes, ReadAsHebrewByBothReadersAndKeptWhenWrittenBack) {
    const std::string& rtf = GetParam().rtf;
    const std::string expected = "a " + kShalom.toStdString() + " b";
    EXPECT_EQ(rtf::RtfToPlainText(rtf), expected);

    QTextDocument doc;
    const rtf::ReadResult read = rtf::ReadRtfIntoDocument(rtf, doc);
    EXPECT_TRUE(read.ok) << read.message;
    EXPECT_EQ(doc.toPlainText().toStdString(), expected);

    const std::string written = rtf::WriteRtfFromDocument(doc);
    EXPECT_NE(written.find("\\u1513"), std::string::npos) << written;  // U+05E9
    EXPECT_EQ(rtf::RtfToPlainText(written), expected);
    QTextDocument again;
    EXPECT_TRUE(rtf::ReadRtfIntoDocument(written, again).ok);
    EXPECT_EQ(again.toPlainText().toStdString(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, HebrewNotes,
    ::testing::Values(
        HebrewNote{"AnsiCodePage", std::string("{\\rtf1\\ansi\\ansicpg1255\\deff0{\\fonttbl{\\f0 "
                                               "Arial;}}\\pard a ") +
                                       kShalomBytes + " b\\par}"},
        HebrewNote{"FontCharset", std::string("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 "
                                              "Arial;}{\\f1\\fcharset177 David;}}\\pard a {\\f1 ") +
                                      kShalomBytes + "} b\\par}"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
