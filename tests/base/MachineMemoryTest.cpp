/*
 * Checks the parsing of byte sizes, the memory figures of the running machine and the environment
 * variable that sets a limit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/MachineMemory.h"
#include "base/RuntimeError.h"

namespace {

TEST(MachineMemory, ByteSizesAsPeopleWriteThem) {
    // A suffix multiplies by a power of 1024, so 64k is 65536, and the whole text has to fit the
    // form. The last two rows overflow 64 bits at different steps: twenty nines are too large as a
    // number, while 99999999999 fits until T multiplies it by 2^40.
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"123456", 123456},
        {"64k", 64ull << 10},
        {"64KiB", 64ull << 10},
        {"1500M", 1500ull << 20},
        {"1500mb", 1500ull << 20},
        {"2G", 2ull << 30},
        {"1T", 1ull << 40},
        {"100B", 100},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"G", std::nullopt},
        {"1.5G", std::nullopt},
        {"-1G", std::nullopt},
        {"2X", std::nullopt},
        {"2GG", std::nullopt},
        {" 2G", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"99999999999T", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::ParseByteSize(c.text), c.bytes) << '"' << c.text << '"';
    }
}

TEST(MachineMemory, TheMachineTellsItsMemory) {
    const std::optional<std::uint64_t> physical = base::PhysicalMemoryBytes();
    const std::optional<std::uint64_t> available = base::AvailableMemoryBytes();
    ASSERT_TRUE(physical.has_value());
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0u);
    EXPECT_LE(*available, *physical);
}

TEST(MachineMemory, TheSettingOverridesAndABadOneIsNamed) {
    // The environment belongs to the whole process, so the variable is unset again below, which
    // also gives the case of no setting.
    ASSERT_EQ(::setenv("JOTLET_MEMORY_LIMIT", "3G", 1), 0);
    EXPECT_EQ(base::MemoryLimitSetting(), 3ull << 30);
    ASSERT_EQ(::setenv("JOTLET_MEMORY_LIMIT", "lots", 1), 0);
    try {
        base::MemoryLimitSetting();
        // Reached when nothing was thrown, which would otherwise let the test pass.
        ADD_FAILURE() << "a bad setting was taken";
    } catch (const base::RuntimeError& e) {
        EXPECT_NE(e.Description().find("JOTLET_MEMORY_LIMIT is \"lots\""), std::string::npos)
            << e.Description();
    }
    ASSERT_EQ(::unsetenv("JOTLET_MEMORY_LIMIT"), 0);
    EXPECT_EQ(base::MemoryLimitSetting(), std::nullopt);
}

}  // namespace
