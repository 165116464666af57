/*
 * Checks the two hex digit conversions against fixed digits and against each other, over all 256
 * bytes in one direction and the sixteen digit values in the other.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "base/Hex.h"

namespace {

TEST(Hex, DigitValuesOfEitherCaseAndNothingElse) {
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        // Bytes from 128 up turn negative where char is signed, so the loop also proves that such
        // input gives -1.
        const char c = static_cast<char>(b);
        const std::size_t at = lower.find(c) != lower.npos ? lower.find(c) : upper.find(c);
        const int expected = at == std::string_view::npos ? -1 : static_cast<int>(at);
        EXPECT_EQ(base::HexDigitValue(c), expected) << "byte " << b;
    }
}

TEST(Hex, DigitsOfEveryValueReadBack) {
    EXPECT_EQ(base::HexDigit(0), '0');
    EXPECT_EQ(base::HexDigit(9), '9');
    EXPECT_EQ(base::HexDigit(10), 'a');
    EXPECT_EQ(base::HexDigit(15), 'f');
    EXPECT_EQ(base::HexDigit(10, true), 'A');
    EXPECT_EQ(base::HexDigit(15, true), 'F');
    for (unsigned v = 0; v < 16; ++v) {
        EXPECT_EQ(base::HexDigitValue(base::HexDigit(v)), static_cast<int>(v));
        EXPECT_EQ(base::HexDigitValue(base::HexDigit(v, true)), static_cast<int>(v));
    }
}

}  // namespace
