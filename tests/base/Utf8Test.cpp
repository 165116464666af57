/*
 * Checks the UTF-8 functions on the edges of each sequence length, on malformed bytes and on a
 * round trip through every character. One table drives the validity check and the decoder
 * together, so that both have to agree on what is well-formed. Failure to decode shows in the
 * length: U+FFFD comes back with length 0, while a U+FFFD that is really in the text has length 3.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/Utf8.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Bytes, the offset of the first byte that is not well-formed UTF-8 in them,
// and the character decoded at offset 0 with its length (0 and U+FFFD where
// no well-formed sequence starts there).
struct Case {
    const char* name;
    std::string_view bytes;
    std::size_t firstBad;
    char32_t first;
    std::size_t length;
};

// The offset names the start of the broken sequence, not the byte at which it breaks. In
// BadAfterGoodOnes the good characters take 1 + 2 + 3 + 1 bytes, so the lone lead byte is at 7.
// Bytes that hold a NUL need an explicit length, since a view made from a plain literal ends at
// the first NUL.
constexpr Case kCases[] = {
    {"Empty", "", npos, U'\uFFFD', 0},
    {"Ascii", "abc", npos, U'a', 1},
    {"Nul", std::string_view("\0x", 2), npos, 0, 1},
    {"TwoBytesLowest", "\xC2\x80", npos, 0x80, 2},
    {"TwoBytesHighest", "\xDF\xBF", npos, 0x7FF, 2},
    {"ThreeBytesLowest", "\xE0\xA0\x80", npos, 0x800, 3},
    {"BelowSurrogates", "\xED\x9F\xBF", npos, 0xD7FF, 3},
    {"AboveSurrogates", "\xEE\x80\x80", npos, 0xE000, 3},
    {"NonCharacterFFFF", "\xEF\xBF\xBF", npos, 0xFFFF, 3},
    {"FourBytesLowest", "\xF0\x90\x80\x80", npos, 0x10000, 4},
    {"Highest", "\xF4\x8F\xBF\xBF", npos, 0x10FFFF, 4},
    {"Mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", npos, U'a', 1},
    {"OverlongNul", "\xC0\x80", 0, U'\uFFFD', 0},
    {"OverlongTwoBytes", "\xC1\xBF", 0, U'\uFFFD', 0},
    {"OverlongThreeBytes", "\xE0\x9F\xBF", 0, U'\uFFFD', 0},
    {"OverlongThreeBytesNul", "\xE0\x80\x80", 0, U'\uFFFD', 0},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", 0, U'\uFFFD', 0},
    {"HighSurrogate", "\xED\xA0\x80", 0, U'\uFFFD', 0},
    {"LowSurrogate", "\xED\xBF\xBF", 0, U'\uFFFD', 0},
    {"AboveHighest", "\xF4\x90\x80\x80", 0, U'\uFFFD', 0},
    {"LeadF5", "\xF5\x80\x80\x80", 0, U'\uFFFD', 0},
    {"LeadFF", "\xFF", 0, U'\uFFFD', 0},
    {"LoneContinuation", "\x80", 0, U'\uFFFD', 0},
    {"TruncatedTwoBytes", "\xC3", 0, U'\uFFFD', 0},
    {"TruncatedThreeBytes", "\xE2\x82", 0, U'\uFFFD', 0},
    {"TruncatedFourBytes", "\xF0\x9F\x98", 0, U'\uFFFD', 0},
    {"ContinuationMissing", "\xE2\x28\xA1", 0, U'\uFFFD', 0},
    {"ExtraContinuation", "\xC3\xA9\xA9", 2, 0xE9, 2},
    {"BadAfterGoodOnes", "a\xC3\xA9\xE2\x82\xACx\xC3", 7, U'a', 1},
    {"SurrogateAfterGoodOnes", "ab\xED\xA0\x80", 2, U'a', 1},
    {"TruncatedAtTheEnd", "ab\xF4\x8F\xBF", 2, U'a', 1},
};

TEST(Utf8, FirstBadByteAndFirstCharacter) {
    for (const Case& c : kCases) {
        EXPECT_EQ(base::FirstBadUtf8(c.bytes), c.firstBad) << c.name;
        EXPECT_EQ(base::IsUtf8(c.bytes), c.firstBad == npos) << c.name;
        // A value no case expects, which shows that the decoder sets the length on failure too.
        std::size_t length = 99;
        EXPECT_EQ(base::DecodeUtf8(c.bytes, 0, length), c.first) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
    }
}

TEST(Utf8, DecodesAtAnOffsetAndNotPastTheEnd) {
    // The characters start at offsets 0, 1 and 3, and the text is 6 bytes long.
    const std::string_view text = "a\xC3\xA9\xE2\x82\xAC";
    std::size_t length = 0;
    EXPECT_EQ(base::DecodeUtf8(text, 1, length), 0xE9u);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(base::DecodeUtf8(text, 3, length), 0x20ACu);
    EXPECT_EQ(length, 3u);
    // A continuation byte in the middle of a character starts nothing.
    EXPECT_EQ(base::DecodeUtf8(text, 4, length), U'\uFFFD');
    EXPECT_EQ(length, 0u);
    // An offset equal to the size is valid input and decodes to nothing.
    EXPECT_EQ(base::DecodeUtf8(text, text.size(), length), U'\uFFFD');
    EXPECT_EQ(length, 0u);
    // A view that ends inside a character does not reach past its end.
    EXPECT_EQ(base::DecodeUtf8(text.substr(0, 5), 3, length), U'\uFFFD');
    EXPECT_EQ(length, 0u);
}

TEST(Utf8, AppendsEachLengthAndReplacesWhatIsNoCharacter) {
    const struct {
        char32_t c;
        std::string_view bytes;
    } cases[] = {
        {0, std::string_view("\0", 1)},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // The text already there has to survive, since the function appends.
        std::string out = "x";
        base::AppendUtf8(out, c.c);
        EXPECT_EQ(out, "x" + std::string(c.bytes)) << std::hex << static_cast<unsigned>(c.c);
    }
}

// Every character written and read back is itself, and well-formed.
TEST(Utf8, EveryCharacterRoundTrips) {
    std::string all;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are no characters: AppendUtf8 writes U+FFFD for them, so they could not read
        // back as themselves.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::string one;
        base::AppendUtf8(one, c);
        std::size_t length = 0;
        // ASSERT ends the test at the first mismatch, where a general fault would otherwise print
        // over a million messages.
        ASSERT_EQ(base::DecodeUtf8(one, 0, length), c) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(length, one.size()) << std::hex << static_cast<unsigned>(c);
        all += one;
    }
    // Joined together, the characters also check that validation steps over each one by its exact
    // length.
    EXPECT_TRUE(base::IsUtf8(all));
}

}  // namespace
