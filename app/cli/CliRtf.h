#pragma once

// RTF files and notes on the command line: reading an RTF document to store
// it, and the plain text of one.

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// Throws Failure naming `path` when `bytes` are not an RTF document: empty,
// or not starting with {\rtf.
void RequireRtf(std::string_view bytes, const std::string& path);

// The RTF document in the file (- is standard input), ready to store: 7-bit
// text that reads back to the same text, formatting and pictures. Throws
// Failure naming the file when it is not RTF or nests deeper than a note
// can be read; prints a warning on stderr when it had to be mended (groups
// left open, text after its end).
std::string ReadRtfDocument(const std::string& path);

// The plain text of an RTF document (text that is not RTF comes back as it
// is). `what` names it in messages. Prints a warning on stderr when the
// document is damaged; throws Failure, after `text` is set, when part of the
// text could not be read.
void RtfPlainText(std::string_view rtf, const std::string& what, std::string& text);

// The same text written to out as it is read; `last` is set to its last byte
// ('\0' for none). Warns and throws as RtfPlainText, after the text is
// written and `last` set.
void WriteRtfPlainText(std::string_view rtf, const std::string& what, std::FILE* out, char& last);

}  // namespace cli
