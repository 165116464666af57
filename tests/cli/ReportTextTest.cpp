// The escaping of note text in the reports of jotlet export.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
