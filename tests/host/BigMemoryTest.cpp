// Big memory: mapped blocks for large buffers, the heap for small ones, and
// the unsized form the XML library frees through.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include <sys/mman.h>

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

namespace {

// Whether the page holding p is mapped in this process.
bool Mapped(const void* p) {
    unsigned char in = 0;
    void* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{4095});
    return ::mincore(page, 4096, &in) == 0;
}

std::uintptr_t RegionOf(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{bigmemory::kRegionSize - 1};
}

}  // namespace

// An arena region stays while a block of it lives or the arena still cuts
// from it, and is given back after; blocks are freed from any thread.
TEST(BigMemory, ArenaRegionsAreGivenBackWhenTheirLastBlockGoes) {
    std::map<std::uintptr_t, std::vector<void*>> byRegion;
    std::vector<std::uintptr_t> order;  // of the regions, as the arena took them
    {
        bigmemory::Arena arena;
        for (int i = 0; i < 700; ++i) {
            void* p = arena.Allocate(32768 + (i % 3));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            std::memset(p, i, 32768);
            if (order.empty() || order.back() != RegionOf(p)) {
                order.push_back(RegionOf(p));
            }
            byRegion[RegionOf(p)].push_back(p);
        }
        const std::uintptr_t last = order.back();
        ASSERT_GE(order.size(), 3u);
        ASSERT_EQ(byRegion.size(), order.size());
        // A region the arena has left: mapped until its last block is freed,
        // here on another thread.
        std::vector<void*>& first = byRegion[order.front()];
        void* keep = first.back();
        first.pop_back();
        std::thread([&] {
            for (void* p : first) {
                bigmemory::FreeUnsized(p);
            }
        }).join();
        EXPECT_TRUE(Mapped(keep));
        EXPECT_EQ(static_cast<unsigned char*>(keep)[100], static_cast<unsigned char*>(keep)[0]);
        bigmemory::FreeUnsized(keep);
        EXPECT_FALSE(Mapped(keep));
        byRegion.erase(order.front());
        // The region the arena still cuts from stays with no block in it.
        for (void* p : byRegion[last]) {
            bigmemory::FreeUnsized(p);
        }
        EXPECT_TRUE(Mapped(reinterpret_cast<void*>(last)));
        byRegion.erase(last);
    }
    EXPECT_FALSE(Mapped(reinterpret_cast<void*>(order.back())));
    // Regions left with live blocks go with their last block.
    for (auto& [region, blocks] : byRegion) {
        for (void* p : blocks) {
            EXPECT_TRUE(Mapped(p));
            bigmemory::FreeUnsized(p);
        }
        EXPECT_FALSE(Mapped(reinterpret_cast<void*>(region)));
    }
}
