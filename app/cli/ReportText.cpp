#include "ReportText.h"

#include <algorithm>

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

namespace {

// A set of characters that end a run of text copied as it is.
struct Stops {
    bool stop[256] = {};
    constexpr explicit Stops(std::string_view chars) {
        for (const char c : chars) {
            stop[static_cast<unsigned char>(c)] = true;
        }
    }
    // The first of them in `text` from `at`, or text.size().
    std::size_t Next(std::string_view text, std::size_t at) const {
        while (at < text.size() && !stop[static_cast<unsigned char>(text[at])]) {
            ++at;
        }
        return at;
    }
};
// What a Markdown line escapes wherever it stands, and the line breaks.
constexpr Stops kMarkdownStops("\\`*_[]|~<>&!\n\r");
// What makes a CSV field quoted.
constexpr Stops kCsvStops(",\"\n\r");

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string MarkdownEscape(std::string_view text) {
    std::string out;
    AppendMarkdownEscaped(text, out);
    return out;
}

void AppendMarkdownEscaped(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size() + text.size() / 16);
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (true) {
        // The start of a line: blanks that would make a code block, then the
        // marks that would make it a list item, heading, rule or quote ('>'
        // is escaped below, as everywhere).
        while (i < n && (text[i] == ' ' || text[i] == '\t')) {
            out += "&#32;";
            ++i;
        }
        std::size_t digits = i;
        while (digits < n && IsDigit(text[digits])) {
            ++digits;
        }
        if (digits > i && digits < n && (text[digits] == '.' || text[digits] == ')')) {
            out.append(text, i, digits - i);
            out += '\\';
            out += text[digits];
            i = digits + 1;
        } else if (i < n &&
                   (text[i] == '#' || text[i] == '+' || text[i] == '-' || text[i] == '=')) {
            out += '\\';
            out += text[i];
            ++i;
        }
        // The rest of the line: runs of plain text copied as they are.
        while (true) {
            const std::size_t run = i;
            i = kMarkdownStops.Next(text, i);
            out.append(text, run, i - run);
            if (i == n) {
                return;
            }
            const char c = text[i++];
            if (c == '\n' || c == '\r') {
                if (c == '\r' && i < n && text[i] == '\n') {
                    ++i;
                }
                out += "  \n";  // a hard line break, as in the note
                break;
            }
            out += '\\';
            out += c;
        }
    }
}

void AppendCsvField(std::string_view text, std::string& out) {
    if (kCsvStops.Next(text, 0) == text.size()) {
        out.append(text);
        return;
    }
    out.reserve(out.size() + text.size() + 8);
    out += '"';
    for (std::size_t at = 0;;) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) {
            out.append(text, at);
            break;
        }
        out.append(text, at, quote + 1 - at);
        out += '"';
        at = quote + 1;
    }
    out += '"';
}

}  // namespace cli
