#pragma once

#include <string>
#include <string_view>

namespace rtf {

struct SevenBitRtf {
    std::string rtf;
    bool closedGroups = false;  // the input ended inside groups: their braces were added
    bool droppedTail = false;   // text other than white space followed the group's end
};

// The first group of `rtf` (a whole document, or one picture group) as text
// that any text store holds and that every RTF reader reads as it read the
// original: printable ASCII, tabs and line ends only.
// - Bytes above 0x7F in text become \'hh (the same byte in the same code
//   page); control bytes become "\|", a symbol readers ignore as they ignore
//   the byte.
// - \binN data becomes hex digits in destinations that hold data (pictures,
//   objects, embedded fonts and the like), and a "{\*\bindata ...}" group of
//   \'hh escapes anywhere else, where no reader shows it.
// - A byte-order mark and white space before the group are dropped, as is
//   everything after its closing brace; a group the input leaves open is
//   closed. Input without a "{" is taken as the inside of one group.
// Input that is already clean comes back unchanged, checked at memory speed.
SevenBitRtf MakeSevenBitRtf(std::string_view rtf);

// Appends binary data as the hex digits of a picture or object: a line end,
// then two digits a byte, a line end before every 64 bytes, as RichEdit
// wraps them.
void AppendHexData(std::string& out, std::string_view bytes);

}  // namespace rtf
