#pragma once

// A note's formatted text as plain semantic HTML for reports: paragraphs,
// emphasis, lists, tables and pictures (as data: URLs), without the editor's
// own styling.

#include <string>

class QTextDocument;

namespace cli {

std::string DocumentAsHtml(const QTextDocument& doc);

// Text with the characters that mean something in HTML escaped.
std::string HtmlEscape(const std::string& text);

// Text as Markdown that shows it as written: inline markup, HTML and the
// marks that start blocks (headings, quotes, lists) are escaped.
std::string MarkdownEscape(const std::string& text);

}  // namespace cli
