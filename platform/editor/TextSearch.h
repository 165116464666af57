#pragma once

// Searching plain text the way the notes editor's Find does, for the editor
// itself and for anything else that must find the same matches (a plain text
// buffer, Replace All).

#include <QString>
#include <QStringView>

#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

// Search flags, added together (the editor's FindWholeWord and FindMatchCase).
namespace TextSearchFlags {
inline constexpr int WholeWord = 2;
inline constexpr int MatchCase = 4;
}  // namespace TextSearchFlags

// Simple Unicode case folding of every character: one UTF-16 unit for one,
// so positions in the folded text are positions in the text. Text compared
// without regard to case is compared in this form (so "Σ", "σ" and "ς" are
// one letter, and so are the two cases of Cyrillic, Armenian, Deseret or
// Adlam letters); foldings that change the length ("ß" against "ss") are
// not made.
JOTLET_PLATFORM_API QString FoldCase(QStringView text);

// True for the characters a whole word is made of: letters, digits and
// other numbers, combining marks and connector punctuation (the underscore)
// of any script.
JOTLET_PLATFORM_API bool IsWordCharacter(char32_t c);

// The first occurrence of `pattern` lying wholly in [start, end) of `text`
// (end < 0 or past the text: to its end; start < 0: from 0), or -1. Without
// MatchCase the comparison folds case; `foldedText` is FoldCase(text), or
// empty to have it folded here. With WholeWord an occurrence counts only
// when the characters on both sides of it are not word characters. An empty
// pattern finds nothing.
JOTLET_PLATFORM_API qsizetype FindInText(QStringView text, QStringView foldedText,
                                         QStringView pattern, qsizetype start, qsizetype end,
                                         int flags);

// Every occurrence that a search from `start` to the end of the text finds
// when each search goes on just after the occurrence before it: left to
// right, never overlapping.
JOTLET_PLATFORM_API std::vector<qsizetype> FindAllInText(QStringView text, QStringView foldedText,
                                                         QStringView pattern, qsizetype start,
                                                         int flags);

}  // namespace platform
