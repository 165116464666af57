// libFuzzer target: the plain-text path must take any bytes without a crash,
// a hang or output out of proportion to its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtf/core/RtfToText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = rtf::RtfToPlainText(input);
    // A byte gives at most three bytes of UTF-8 (U+FFFD, or a cp1252 letter
    // such as U+2039).
    if (text.size() > size * 3 + 16)
        std::abort();
    return 0;
}
