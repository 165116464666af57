#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtf {

// Windows code page 1252, the code page of the RTF the writer produces and of
// plain-text files that are not UTF-8.

// The byte for a UTF-16 code unit, or -1 when cp1252 has no byte for it
// (C1 controls, the five unassigned bytes 0x81 0x8D 0x8F 0x90 0x9D, and
// everything above U+00FF that is not one of the 27 letters of 0x80-0x9F).
int UnicodeToCp1252(char16_t unit);

// The character for a cp1252 byte; the five unassigned bytes give the C1
// control of the same number, as Windows does.
char16_t Cp1252ToUnicode(unsigned char byte);

// A font name the cp1252 table cannot hold, encoded in the first Windows
// character set that holds all of it (the name's own script first: kana
// Japanese, hangul Korean, then Chinese, Cyrillic, Greek, ...), as RichEdit
// writes such names. `charset` is the \fcharset number. Returns false when no
// character set holds the name.
struct EncodedFontName {
    int charset = 0;
    std::string bytes;
};
bool EncodeFontName(std::u16string_view name, EncodedFontName& out);

}  // namespace rtf
