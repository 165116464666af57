#pragma once

#include <utility>

// The host's string constants: a text between two quotes, each quote inside
// it doubled ("a""b" for a"b). Written once for every string type the system
// uses (std::string in UTF-8, QString in UTF-16): the quote is ASCII, so the
// rule is the same on bytes and on UTF-16 units.
namespace StringConstant {

// `text` as a constant between `quote`s.
template <class String, class Char>
String Quoted(const String& text, Char quote) {
    String out;
    out.reserve(text.size() + 2);
    out.push_back(quote);
    for (const auto c : text) {
        out.push_back(c);
        if (c == quote) {
            out.push_back(quote);
        }
    }
    out.push_back(quote);
    return out;
}

// The text that `formula` denotes when it is one constant between `quote`s
// (every quote inside doubled): true and `out` set; otherwise false and `out`
// left alone.
template <class String, class Char>
bool Unquoted(const String& formula, Char quote, String& out) {
    const auto size = formula.size();
    if (size < 2 || formula.front() != quote || formula.back() != quote) {
        return false;
    }
    String text;
    text.reserve(size - 2);
    for (decltype(formula.size()) i = 1; i + 1 < size; ++i) {
        const auto c = formula[i];
        if (c == quote) {
            // Inside the constant a quote is only ever half of a doubled pair.
            if (i + 2 >= size || formula[i + 1] != quote) {
                return false;
            }
            ++i;
        }
        text.push_back(c);
    }
    out = std::move(text);
    return true;
}

}  // namespace StringConstant
