// libFuzzer target: the plain-text path must take any bytes without a crash,
// a hang or output out of proportion to its input, and give the same text
// whole or written in pieces; the 7-bit form that jotlet set --rtf-file
// stores must be text a cell holds, read the same and be a fixed point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rtf/core/RtfParser.h"
#include "rtf/core/RtfToText.h"
#include "rtf/core/SevenBitRtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = rtf::RtfToPlainText(input);
    // A byte gives at most three bytes of UTF-8 (U+FFFD, or a cp1252 letter
    // such as U+2039).
    if (text.size() > size * 3 + 16)
        std::abort();
    // Written in pieces as it is read (jotlet text), it is the same text.
    std::string pieces;
    rtf::ParseProblems problems;
    rtf::WritePlainText(input, problems, [&](std::string_view piece) { pieces.append(piece); });
    if (pieces != text)
        std::abort();
    if (!rtf::LooksLikeRtf(input))
        return 0;
    const rtf::SevenBitRtf clean = rtf::MakeSevenBitRtf(input);
    for (const char c : clean.rtf) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || (b < 0x20 && b != '\t' && b != '\r' && b != '\n'))
            std::abort();
    }
    if (rtf::RtfToPlainText(clean.rtf) != text || rtf::MakeSevenBitRtf(clean.rtf).rtf != clean.rtf)
        std::abort();
    return 0;
}
