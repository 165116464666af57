#pragma once

#include <string>
#include <string_view>

class QTextDocument;

namespace rtf {

struct ReadResult {
    bool ok = true;         // false: the input was not RTF or was cut off
    bool lostText = false;  // part of the text could not be read (too deep)
    std::string message;    // what was wrong, for the user; empty when ok
};

// Replaces the content of doc with the RTF document. Formatting, lists,
// tables and pictures are built as Qt text objects; pictures that cannot be
// decoded become placeholders that keep their original RTF (RtfFormat.h).
// Input that is not RTF is set as plain text (ok is false, except for empty
// or blank input, an empty note). Input that is cut off, or has text after its
// closing brace, or nests more formatted groups than the reader can hold
// (lostText) gives ok false and a message, with everything that could be read
// in doc. Never throws on bad input.
ReadResult ReadRtfIntoDocument(std::string_view rtf, QTextDocument& doc);

}  // namespace rtf
