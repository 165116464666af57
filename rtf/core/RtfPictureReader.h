#pragma once

// Reads one \pict group: the format and sizes its words give, and its data,
// as hex digits or \bin bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtf/core/RtfFormats.h"

namespace rtf {

// The sizes of a picture a value word sets (\picw, \pich, ...).
enum class PictureField : std::uint8_t {
    Width,
    Height,
    GoalWidth,
    GoalHeight,
    ScaleX,
    ScaleY,
    BitsPerPixel,
    Planes,
    WidthBytes,
};

class PictureReader {
  public:
    // The depth of the group being read; 0 when none is.
    std::size_t Depth() const { return m_depth; }
    bool Reading() const { return m_depth != 0; }

    // A \pict group opens at depth; groupStart is the offset of its "{".
    void Begin(std::size_t depth, std::size_t groupStart);
    void SetKind(PictureKind kind) { m_picture.kind = kind; }
    // Negative values read as 0.
    void SetField(PictureField field, int value);
    // Text inside the group: hex digits of the data, anything else ignored;
    // a digit left over at the end is dropped.
    void HexText(std::string_view text);
    void Binary(std::string_view data) { m_picture.data.append(data); }
    // The group closes at endOffset of input: the picture read, with its
    // whole group as it stands in the input. Reading ends.
    Picture Finish(std::string_view input, std::size_t endOffset);

  private:
    Picture m_picture;
    std::size_t m_depth = 0;
    std::size_t m_start = 0;
    int m_nibble = -1;  // the first digit of a byte, or -1
};

}  // namespace rtf
