#pragma once

// String constants: a text between two quotes, each quote inside it doubled
// ("a""b" for a"b). The one place that writes and reads them, for every
// string type the system uses (UTF-8 bytes, UTF-16 units): the quote is
// ASCII, so the rule is the same on both.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

// `text` as a constant between `quote`s.
template <class Char>
std::basic_string<Char> QuoteConstant(std::type_identity_t<std::basic_string_view<Char>> text,
                                      Char quote) {
    std::basic_string<Char> out;
    out.reserve(text.size() + 2);
    out += quote;
    // Runs between quotes are copied whole: texts are long and rarely quoted.
    std::size_t start = 0;
    for (std::size_t at = text.find(quote); at != text.npos; at = text.find(quote, start)) {
        out.append(text.substr(start, at + 1 - start));
        out += quote;
        start = at + 1;
    }
    out.append(text.substr(start));
    out += quote;
    return out;
}

// The text that `formula` denotes when it is one constant between `quote`s
// (every quote inside doubled); nullopt for anything else (no quotes around
// it, a lone quote inside it: an expression such as "a"&"b").
template <class Char>
std::optional<std::basic_string<Char>> UnquoteConstant(
    std::type_identity_t<std::basic_string_view<Char>> formula, Char quote) {
    if (formula.size() < 2 || formula.front() != quote || formula.back() != quote) {
        return std::nullopt;
    }
    const std::basic_string_view<Char> inner = formula.substr(1, formula.size() - 2);
    std::basic_string<Char> out;
    out.reserve(inner.size());
    std::size_t start = 0;
    for (std::size_t at = inner.find(quote); at != inner.npos; at = inner.find(quote, start)) {
        // Inside the constant a quote is only ever half of a doubled pair.
        if (at + 1 >= inner.size() || inner[at + 1] != quote) {
            return std::nullopt;
        }
        out.append(inner.substr(start, at + 1 - start));
        start = at + 2;
    }
    out.append(inner.substr(start));
    return out;
}

}  // namespace base
