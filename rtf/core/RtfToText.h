#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rtf {

// True when the text starts like an RTF document ("{\rtf", after leading
// white space). Anything else is shown and stored as plain text.
bool LooksLikeRtf(std::string_view text);

// The plain text of an RTF document, UTF-8, without building a document:
// paragraph ends and \line give "\n", \tab gives "\t", table cells are
// separated by "\t" and rows end with "\n"; a list paragraph starts with its
// marker text ("1.\t", "\u2022\t"); footnotes follow the text, one paragraph
// each, their references given as their numbers; pictures, objects' data and
// hidden destinations give nothing. Never throws on malformed input; text
// that is not RTF is returned unchanged. The text is at most three bytes for
// each byte of input.
std::string RtfToPlainText(std::string_view rtf);

struct ParseProblems;
// The same, and what went wrong reading it (nothing for text that is not RTF).
std::string RtfToPlainText(std::string_view rtf, ParseProblems& problems);

// The same text handed to write in pieces while it is read, so that no more
// than about 64 KB of it is held at once (a converter's output that need not
// be kept).
void WritePlainText(std::string_view rtf, ParseProblems& problems,
                    const std::function<void(std::string_view)>& write);

}  // namespace rtf
