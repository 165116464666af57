#pragma once

// String constants in cell formulas: "a""b" denotes a"b.

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The formula whose value is exactly `text`: in double quotes, inner quotes doubled.
std::string QuoteFormula(std::string_view text);
// The text a formula denotes when it is one string constant; nullopt for
// any other formula (a number, an expression, an unbalanced quote).
std::optional<std::string> UnquoteFormula(std::string_view formula);
// True when `text` is valid UTF-8 without characters XML cannot carry
// (controls other than tab, newline and carriage return).
bool IsStorableText(std::string_view text);
// True for a plain decimal number ("1", "-2.5", "3e4").
bool IsNumberLiteral(std::string_view formula);

}  // namespace host
