// Big memory: mapped blocks for large buffers, the heap for small ones, and
// the unsized form the XML library frees through.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/BigMemory.h"

namespace bigmemory = host::bigmemory;

TEST(BigMemory, LargeBlocksStartOnAHugePageAndHoldTheirBytes) {
    for (const std::size_t size : {bigmemory::kMappedFrom, std::size_t{5} << 20,
                                   (std::size_t{3} << 20) + 1}) {
        char* p = static_cast<char*>(bigmemory::Allocate(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::uintptr_t{2} << 20), 0u);
        p[0] = 'a';
        p[size - 1] = 'z';
        EXPECT_EQ(p[0] + p[size - 1], 'a' + 'z');
        bigmemory::Free(p, size);
    }
    void* small = bigmemory::Allocate(100);
    ASSERT_NE(small, nullptr);
    std::memset(small, 1, 100);
    bigmemory::Free(small, 100);
}

// What the unsized form hands out, and what the heap did, are both given
// back through FreeUnsized (under the sanitizers a wrong free would show).
TEST(BigMemory, UnsizedBlocksOfEitherKindAreFreed) {
    void* mapped = bigmemory::AllocateUnsized(std::size_t{2} << 20);
    void* small = bigmemory::AllocateUnsized(64);
    void* heap = std::malloc(32);
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(heap, nullptr);
    std::memset(mapped, 7, std::size_t{2} << 20);
    bigmemory::FreeUnsized(heap);
    bigmemory::FreeUnsized(mapped);
    bigmemory::FreeUnsized(small);
    bigmemory::FreeUnsized(nullptr);
}

TEST(BigMemory, ByteBufferKeepsItsBytesAcrossGrowth) {
    host::ByteBuffer bytes;
    for (int i = 0; i < (3 << 20); ++i) {
        bytes.push_back(static_cast<char>(i % 251));
    }
    bytes.resize(bytes.size() * 2);
    for (int i = 0; i < (3 << 20); i += 4099) {
        ASSERT_EQ(bytes[static_cast<std::size_t>(i)], static_cast<char>(i % 251)) << i;
    }
    const host::ByteBuffer copy(bytes.begin(), bytes.begin() + 10);
    EXPECT_EQ(copy.size(), 10u);
    EXPECT_EQ(copy[9], 9);
}
