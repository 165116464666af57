#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/core/CellFormula.h"

namespace {

// What a cell may hold: well-formed UTF-8 without the characters XML cannot
// carry. Long runs are read eight bytes at a time, so each bad byte is also
// tried after a run of plain text, at every place within a block of eight.
TEST(CellFormula, StorableTextIsWellFormedUtf8ThatXmlCanCarry) {
    const struct {
        std::string_view text;
        bool storable;
    } cases[] = {
        {"", true},
        {"plain text", true},
        {"tab\tnewline\ncarriage return\r", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
        {"\xEF\xBF\xBD", true},
        {std::string_view("\0", 1), false},
        {"\x01", false},
        {"\x1F", false},
        {"\x7F", true},
        {"\xC0\x80", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xEF\xBF\xBE", false},
        {"\xEF\xBF\xBF", false},
        {"\xE2\x82", false},
        {"\x80", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::IsStorableText(c.text), c.storable) << testing::PrintToString(c.text);
        for (std::size_t lead = 1; lead <= 16; ++lead) {
            const std::string text = std::string(lead, 'a') + std::string(c.text) + "tail";
            EXPECT_EQ(host::IsStorableText(text), c.storable)
                << lead << " " << testing::PrintToString(c.text);
        }
    }
}

}  // namespace
