#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf {

enum class TokenType : std::uint8_t {
    GroupStart,     // "{"
    GroupEnd,       // "}"
    ControlWord,    // "\name" or "\nameN"; the one delimiting space is consumed
    ControlSymbol,  // "\x" for a non-letter x (including "\{", "\}", "\\", "\~", "\*")
    HexByte,        // "\'hh": one byte of text in the current code page
    Text,           // a run of plain bytes without "\", "{", "}", CR or LF
    Binary,         // the data of "\binN": exactly the N bytes that follow (clamped)
    End,            // end of input
};

// What a Text token's bytes hold besides printable ASCII and tabs, so that
// readers need not look at them again.
enum TextBytes : std::uint8_t {
    kHighBytes = 1,     // bytes 0x80-0xFF
    kControlBytes = 2,  // bytes below 0x20 other than tab (CR and LF never occur)
};

struct Token {
    TokenType type = TokenType::End;
    // For Text: the TextBytes its bytes hold.
    std::uint8_t textBytes = 0;
    // Control word name (without "\"), text run, or \bin data; views into the input.
    std::string_view text;
    // Parameter of a control word (clamped to 32 bits); the byte of HexByte; the
    // character of ControlSymbol.
    std::int32_t param = 0;
    bool hasParam = false;
    // Offset of the token's first byte in the input.
    std::size_t offset = 0;
};

// Splits RTF into tokens without any state beyond the read position, so it
// never recurses and uses no memory of its own. Control words longer than 32
// letters are cut at that length (the rest is read as text), as RTF readers
// on Windows do; a parameter takes all its digits, its value clamped to 32
// bits, so the text after a huge number is never taken for its digits. A
// "\binN" whose N exceeds the remaining input yields the remaining input.
class RtfTokenizer {
  public:
    explicit RtfTokenizer(std::string_view input) : m_input(input) {}

    Token Next();

    std::size_t Position() const { return m_pos; }
    std::string_view Input() const { return m_input; }

  private:
    Token ReadControl();

    std::string_view m_input;
    std::size_t m_pos = 0;
};

}  // namespace rtf
