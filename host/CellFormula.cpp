/*
 * Converts between plain text and the quoted string constants of cell formulas, where an inner
 * quote is doubled, and recognises formulas that are a bare number.
 */
#include "host/CellFormula.h"

#include <cctype>

namespace host {

// The text 5" wide becomes "5"" wide", which UnquoteFormula turns back.
std::string QuoteFormula(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::optional<std::string> UnquoteFormula(std::string_view formula) {
    // The size check keeps a single quote character from counting as both ends.
    if (formula.size() < 2 || formula.front() != '"' || formula.back() != '"') {
        return std::nullopt;
    }
    std::string out;
    out.reserve(formula.size() - 2);
    const std::string_view inner = formula.substr(1, formula.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '"') {
            if (i + 1 < inner.size() && inner[i + 1] == '"') {
                out += '"';
                ++i;
                continue;
            }
            return std::nullopt;  // a lone quote ends the constant early: an expression
        }
        out += inner[i];
    }
    return out;
}

// Takes an optional sign, digits with an optional point, and an optional exponent, with nothing
// around them: .5 and 5. and -1e3 pass, while a lone point, 1e and 1 cm do not.
bool IsNumberLiteral(std::string_view f) {
    std::size_t i = 0;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) {
        ++i;
    }
    bool digits = false;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
        ++i;
        digits = true;
    }
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
            ++i;
            digits = true;
        }
    }
    if (!digits) {
        return false;
    }
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < f.size() && (f[i] == '-' || f[i] == '+')) {
            ++i;
        }
        bool exp = false;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
            ++i;
            exp = true;
        }
        if (!exp) {
            return false;
        }
    }
    return i == f.size();
}

}  // namespace host
