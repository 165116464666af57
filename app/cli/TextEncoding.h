#pragma once

// The text of a text file given to the command line, as UTF-8.

#include <string>

namespace cli {

// Without an encoding: UTF-8 (a byte-order mark is dropped) or UTF-16 with a
// byte-order mark (either order); any other bytes throw Failure naming the
// first offset that is not UTF-8 and saying how to name the encoding. With
// `encoding` (an iconv name such as WINDOWS-1252 or ISO-8859-15) the bytes
// are read in it; a byte it does not map throws Failure naming its offset,
// and an unknown name throws UsageError. `what` names the file in messages.
std::string DecodeText(const std::string& bytes, const std::string& encoding,
                       const std::string& what);

}  // namespace cli
