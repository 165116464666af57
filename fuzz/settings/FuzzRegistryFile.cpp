// libFuzzer target for the settings file reader: any bytes parse, and what
// the writer makes of them reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/RegistryTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string once = platform::RegistryTree::Parse(input).Serialize();
    const std::string twice = platform::RegistryTree::Parse(once).Serialize();
    if (once != twice)
        __builtin_trap();
    return 0;
}
