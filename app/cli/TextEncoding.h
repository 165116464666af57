#pragma once

// The text of a text file given to the command line, as UTF-8.

#include <string>

namespace cli {

// A byte-order mark decides the encoding: UTF-8, UTF-16 or UTF-32, either
// order; an `encoding` that names another throws Failure naming both.
// Without a mark or an encoding the bytes must be UTF-8. With `encoding` (an
// iconv name such as WINDOWS-1252 or ISO-8859-15) and no mark the bytes are
// read in it, and must read cleanly: a byte it does not map, a control
// character other than tab and line or page breaks, or (for UTF-16 and
// UTF-32) bytes without a zero byte that read as UTF-8 throw Failure naming
// the offset. An unknown name throws UsageError. `what` names the file in
// messages.
std::string DecodeText(const std::string& bytes, const std::string& encoding,
                       const std::string& what);

}  // namespace cli
