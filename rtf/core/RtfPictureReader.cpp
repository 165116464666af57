// Reads one \pict group into a Picture.
#include "rtf/core/RtfPictureReader.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/Hex.h"

namespace rtf {

// Also drops a hex digit left over from an earlier picture, since Finish leaves m_nibble as it is.
void PictureReader::Begin(std::size_t depth, std::size_t groupStart) {
    m_picture = Picture{};
    m_depth = depth;
    m_start = groupStart;
    m_nibble = -1;
}

void PictureReader::SetField(PictureField field, int value) {
    // Indexed by the enumerator's value, so the order here must follow PictureField; the assert
    // below checks only the count.
    static constexpr int Picture::*kFields[] = {
        &Picture::width,        &Picture::height, &Picture::goalWidth,
        &Picture::goalHeight,   &Picture::scaleX, &Picture::scaleY,
        &Picture::bitsPerPixel, &Picture::planes, &Picture::widthBytes};
    static_assert(std::size(kFields) == static_cast<std::size_t>(PictureField::WidthBytes) + 1);
    m_picture.*kFields[static_cast<std::size_t>(field)] = std::max(value, 0);
}

void PictureReader::HexText(std::string_view text) {
    // Data may sit in sub-groups ("{\bin...}"); named sub-destinations such
    // as \blipuid are skipped before they get here.
    for (const char c : text) {
        const int v = base::HexDigitValue(c);
        if (v < 0)
            continue;
        // The pending digit outlives the call, so a byte may be split between runs: "4" and then
        // "1" gives 0x41.
        if (m_nibble < 0) {
            m_nibble = v;
        } else {
            m_picture.data.push_back(static_cast<char>((m_nibble << 4) | v));
            m_nibble = -1;
        }
    }
}

Picture PictureReader::Finish(std::string_view input, std::size_t endOffset) {
    // substr throws for a start past the end of the input, hence the clamp.
    const std::size_t start = std::min(m_start, input.size());
    m_picture.original = input.substr(start, std::min(endOffset, input.size()) - start);
    m_depth = 0;
    Picture picture = std::move(m_picture);
    // Moving leaves plain numbers such as the sizes in place, so they are reset here.
    m_picture = Picture{};
    return picture;
}

}  // namespace rtf
