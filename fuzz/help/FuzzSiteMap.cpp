// libFuzzer target: the site map parser must take any bytes without a crash,
// a hang or nesting deeper than its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/help/ChmFile.h"

namespace {

std::size_t Depth(const std::vector<platform::HelpTopicEntry>& entries) {
    std::size_t deepest = 0;
    for (const auto& e : entries) {
        deepest = std::max(deepest, 1 + Depth(e.children));
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<platform::HelpTopicEntry> entries = platform::ParseSiteMap(input);
    if (Depth(entries) > 64) {
        std::abort();
    }
    return 0;
}
