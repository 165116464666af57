#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/StringConstant.h"

namespace {

// The same ASCII text as UTF-16 units: the rule must not depend on the
// string type.
std::u16string Units(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// A text and its constant between `quote`s: quoting gives the constant, and
// unquoting the constant gives the text back.
struct Quoting {
    char quote;
    std::string_view text;
    std::string_view constant;
};

constexpr Quoting kQuoting[] = {
    {'"', "", R"("")"},
    {'"', "a", R"("a")"},
    {'"', R"(")", R"("""")"},
    {'"', R"("")", R"("""""")"},
    {'"', R"(a"b)", R"("a""b")"},
    {'"', R"("a")", R"("""a""")"},
    {'"', R"(say "hi" now)", R"("say ""hi"" now")"},
    {'"', "it's", R"("it's")"},
    {'"', std::string_view("a\0b", 3), std::string_view("\"a\0b\"", 5)},
    {'"', "caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
    // The single-quoted form of the same rule (an SQL literal).
    {'\'', "", "''"},
    {'\'', "it's", "'it''s'"},
    {'\'', R"(it's "x")", R"('it''s "x"')"},
    {'\'', "''", "''''''"},
};

TEST(StringConstant, QuotesAndUnquotesOnBytesAndOnUtf16Units) {
    for (const Quoting& c : kQuoting) {
        EXPECT_EQ(base::QuoteConstant(c.text, c.quote), c.constant) << c.constant;
        EXPECT_EQ(base::UnquoteConstant(c.constant, c.quote), std::string(c.text)) << c.constant;
        if (c.text.find('\xC3') != std::string_view::npos) {
            continue;  // bytes above ASCII are no UTF-16 units
        }
        const char16_t quote = static_cast<char16_t>(c.quote);
        EXPECT_EQ(base::QuoteConstant(Units(c.text), quote), Units(c.constant)) << c.constant;
        EXPECT_EQ(base::UnquoteConstant(Units(c.constant), quote), Units(c.text)) << c.constant;
    }
}

// Formulas that are not one constant: a number, an expression, a quote
// missing at either end, a lone quote inside, the other kind of quote.
TEST(StringConstant, AnythingButOneConstantIsNoText) {
    const struct {
        char quote;
        std::string_view formula;
    } cases[] = {
        {'"', ""},          {'"', R"(")"},        {'"', R"(""")"},     {'"', "12"},
        {'"', R"(a")"},     {'"', R"("a)"},       {'"', R"("a"&"b")"}, {'"', R"("a"b")"},
        {'"', R"("a"""")"}, {'"', R"(" "" " ")"}, {'"', "'a'"},        {'\'', R"("a")"},
        {'\'', "'it's'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::UnquoteConstant(c.formula, c.quote), std::nullopt) << c.formula;
        EXPECT_EQ(base::UnquoteConstant(Units(c.formula), static_cast<char16_t>(c.quote)),
                  std::nullopt)
            << c.formula;
    }
}

}  // namespace
