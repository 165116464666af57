#pragma once

// Text of the reports of jotlet export, escaped for the format (no Qt: the
// Markdown and CSV reports are written by jotlet itself).

#include <string>
#include <string_view>

namespace cli {

// Text with the characters that mean something in HTML escaped.
std::string HtmlEscape(const std::string& text);
// The same, added to `out`; with `lineBreak`, each line feed is replaced by
// it and carriage returns are dropped.
void AppendHtmlEscaped(std::string_view text, std::string& out, const char* lineBreak = nullptr);

// Text as Markdown that shows it as written: inline markup, HTML and the
// marks that start blocks (headings, quotes, lists) are escaped.
std::string MarkdownEscape(const std::string& text);

}  // namespace cli
