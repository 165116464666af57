#include "ReportText.h"

#include <algorithm>
#include <cctype>

namespace cli {

std::string HtmlEscape(const std::string& text) {
    std::string out;
    AppendHtmlEscaped(text, out);
    return out;
}

void AppendHtmlEscaped(std::string_view text, std::string& out, const char* lineBreak) {
    out.reserve(out.size() + text.size() + text.size() / 16);
    const char* const special = lineBreak ? "&<>\"\r\n" : "&<>\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = std::min(text.find_first_of(special, at), text.size());
        out.append(text, at, next - at);  // a run with nothing to escape
        if (next == text.size()) {
            break;
        }
        switch (text[next]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += lineBreak;
                break;
            default:
                break;  // '\r', dropped where line breaks are marked up
        }
        at = next + 1;
    }
}

std::string MarkdownEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            out += "  \n";  // a hard line break, as in the note
            lineStart = true;
            continue;
        }
        if (lineStart) {
            // Marks that would make the line a heading, quote, list or rule.
            std::size_t j = i;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                ++j;
            }
            const bool ordered = j > i && j < text.size() && (text[j] == '.' || text[j] == ')');
            if (ordered) {
                out.append(text, i, j - i);
                out += '\\';
                out += text[j];
                i = j;
                lineStart = false;
                continue;
            }
            if (c == '#' || c == '+' || c == '-' || c == '=' || c == '>') {
                out += '\\';
            }
            if (c == ' ' || c == '\t') {
                out += "&#32;";  // leading blanks would make a code block
                continue;
            }
        }
        lineStart = false;
        switch (c) {
            case '\\':
            case '`':
            case '*':
            case '_':
            case '[':
            case ']':
            case '|':
            case '~':
            case '<':
            case '>':
            case '&':
            case '!':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace cli
