#pragma once

// Text of the reports of jotlet export, escaped for the format (no Qt: the
// Markdown and CSV reports are written by jotlet itself). The Append forms
// add to a string the caller keeps, copying runs of text that need nothing
// escaped as they are.

#include <string>
#include <string_view>

namespace cli {

// Text with the characters that mean something in HTML escaped.
std::string HtmlEscape(const std::string& text);
// The same, added to `out`; with `lineBreak`, each line feed is replaced by
// it and carriage returns are dropped.
void AppendHtmlEscaped(std::string_view text, std::string& out, const char* lineBreak = nullptr);

// Text as Markdown that shows it as written: inline markup, HTML and the
// marks that start blocks (headings, quotes, lists, rules, code blocks) are
// escaped; each line break (LF, CRLF or a lone CR) is a hard line break.
std::string MarkdownEscape(std::string_view text);
// The same, added to `out`.
void AppendMarkdownEscaped(std::string_view text, std::string& out);

// A CSV field: as it is, or in double quotes (quotes inside doubled) when it
// holds a comma, a quote or a line break. Added to `out`.
void AppendCsvField(std::string_view text, std::string& out);

}  // namespace cli
