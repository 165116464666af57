#pragma once

#include <string>
#include <string_view>

namespace rtf {

// The Windows code page a font's \fcharset stands for: ANSI (0) and symbol
// (2) fonts read single bytes through cp1252 whatever the document's code
// page; 0 when the charset means "the document's code page" (default, OEM
// and unknown values).
int CodePageFromCharset(int charset);

// True for the families whose characters are glyph codes rather than text
// (Symbol, Wingdings, Webdings, ...), compared without case; their RTF font
// entries take \fcharset2.
bool IsSymbolFontFamily(std::string_view utf8Family);

// Appends bytes of the Windows code page codePage to out as UTF-8. Double-byte
// code pages (932, 936, 949, 950, ...) take lead and trail bytes in pairs;
// bytes the code page does not map, and a lead byte without its trail, become
// U+FFFD. An unknown code page is read as 1252. Safe to call from any thread:
// converters are cached per thread, single-byte tables once per process.
void AppendDecoded(int codePage, std::string_view bytes, std::string& out);

// False for the code pages in which ASCII bytes are not always the ASCII
// characters on their own: cp1258 joins a letter with a tone mark after it,
// Johab (1361) reads 0x5C as the won sign, Mac Japanese (10001) 0x5C and 0x7E
// as yen and overline. Text in those goes through the code page even when it
// is all ASCII.
bool KeepsAscii(int codePage);

}  // namespace rtf
