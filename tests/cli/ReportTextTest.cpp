// The escaping of note text in the reports of jotlet export.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ReportText.h"

namespace {

struct Case {
    std::string text;
    std::string escaped;    // HtmlEscape
    std::string paragraph;  // with line breaks marked up
};

TEST(ReportText, HtmlEscapingKeepsTheTextAndMarksUpItsLineBreaks) {
    const Case cases[] = {
        {"", "", ""},
        {"plain words", "plain words", "plain words"},
        {"<img onerror=x>", "&lt;img onerror=x&gt;", "&lt;img onerror=x&gt;"},
        {"&\"&", "&amp;&quot;&amp;", "&amp;&quot;&amp;"},
        {"a & b <c>", "a &amp; b &lt;c&gt;", "a &amp; b &lt;c&gt;"},
        {"one\r\ntwo\n", "one\r\ntwo\n", "one<br>two<br>"},
        {"\n\ncaf\xC3\xA9>", "\n\ncaf\xC3\xA9&gt;", "<br><br>caf\xC3\xA9&gt;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::HtmlEscape(c.text), c.escaped);
        std::string out = "<p>";
        cli::AppendHtmlEscaped(c.text, out, "<br>");
        EXPECT_EQ(out, "<p>" + c.paragraph);
    }
}

// Each case's Markdown must render as the note's text: marks that start a
// block escaped at the start of a line only, inline marks everywhere, every
// line break (LF, CRLF, a lone CR) a hard one.
TEST(ReportText, MarkdownShowsTheNoteAsWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain words, no marks.", "plain words, no marks."},
        {"# heading\n## two", "\\# heading  \n\\## two"},
        {"a # b", "a # b"},
        {"> quote", "\\> quote"},
        {"a > b", "a \\> b"},
        {"- item\n+ item\n= rule", "\\- item  \n\\+ item  \n\\= rule"},
        {"1. one\n22) two\n3 three", "1\\. one  \n22\\) two  \n3 three"},
        {"  indented\n\tcode", "&#32;&#32;indented  \n&#32;code"},
        {"  # after blanks", "&#32;&#32;\\# after blanks"},
        {"| a | b |\n|---|", "\\| a \\| b \\|  \n\\|---\\|"},
        {"*b* _i_ `c` ~s~ [l](u) ![p](q) \\x",
         "\\*b\\* \\_i\\_ \\`c\\` \\~s\\~ \\[l\\](u) \\!\\[p\\](q) \\\\x"},
        {"<b>&amp;</b>", "\\<b\\>\\&amp;\\</b\\>"},
        {"one\r\n# two\rthree\n", "one  \n\\# two  \nthree  \n"},
        {"\n\n", "  \n  \n"},
        {"caf\xC3\xA9 | na\xC3\xAFve", "caf\xC3\xA9 \\| na\xC3\xAFve"},
    };
    for (const auto& [text, markdown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cli::MarkdownEscape(text), markdown);
        std::string out = "kept";
        cli::AppendMarkdownEscaped(text, out);
        EXPECT_EQ(out, "kept" + markdown);
    }
}

// A field is quoted when a comma, a quote or a line break would end or
// split it; the quotes in it are doubled.
TEST(ReportText, CsvFieldsHoldCommasQuotesAndLineBreaks) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Box.1", "Box.1"},
        {"a, b", "\"a, b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"one\r\ntwo", "\"one\r\ntwo\""},
        {"one\ntwo", "\"one\ntwo\""},
        {"lone\rcr", "\"lone\rcr\""},
        {"| # > caf\xC3\xA9", "| # > caf\xC3\xA9"},
    };
    for (const auto& [text, field] : cases) {
        SCOPED_TRACE(text);
        std::string out = "x,";
        cli::AppendCsvField(text, out);
        EXPECT_EQ(out, "x," + field);
    }
}

}  // namespace
