/*
 * Serves large buffers from mappings of their own and small ones from malloc, with the size
 * against kMappedFrom choosing the path on allocation and on a sized release. Callers that free
 * without a size rely on one process-wide table under a mutex, which holds the mapped blocks and
 * the arena regions. An arena cuts blocks from its current region, and FreeUnsized finds that
 * region again from the block's address. A region is unmapped by whichever comes last, the arena's
 * leaving it or the release of its last block.
 */
#include "host/BigMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace host::bigmemory {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kPage = 4096;

// Whole pages for a size: 1,048,577 bytes become 257 pages, which is 1,052,672 bytes. Mapping and
// unmapping both use it, so a release must name the size that was asked for.
std::size_t MappedLength(std::size_t size) {
    return (size + kPage - 1) / kPage * kPage;
}

void* Map(std::size_t size) {
    const std::size_t length = MappedLength(size);
    // A size near the top of the range wraps to a small length; it is refused here instead of
    // mapping too little.
    if (length < size || length + kHugePage < length) {
        return nullptr;
    }
    // One huge page more than needed, so that a 2 MB boundary lies within.
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up to the boundary: a start of 0x301000 gives 0x400000. The parts before and behind
    // are then unmapped, so that exactly the length a release covers remains.
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) {
        ::munmap(raw, aligned - start);
    }
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) {
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    void* p = reinterpret_cast<void*>(aligned);
    // Only a hint: a kernel without huge pages maps small ones.
    ::madvise(p, length, MADV_HUGEPAGE);
    return p;
}

// The mapped blocks AllocateUnsized handed out and the arena regions, by
// address (a block's region is its address rounded down to kRegionSize).
struct Remembered {
    std::mutex lock;
    std::unordered_map<void*, std::size_t> sizes;
    std::unordered_map<std::uintptr_t, Arena::Region*> regions;
    std::atomic<std::size_t> count{0};  // of both
};

Remembered& Blocks() {
    static Remembered* blocks = new Remembered();  // outlives every static that frees
    return *blocks;
}

}  // namespace

// This record lives on the heap, apart from the memory it describes, so blocks can start at offset
// 0 of the region.
struct Arena::Region {
    std::uintptr_t base = 0;
    std::size_t used = 0;      // by the arena's thread only
    std::size_t live = 0;      // blocks not freed; under the lock
    bool open = true;          // the arena still cuts from it; under the lock
};

namespace {

// A region of kRegionSize on a boundary of its size, remembered.
Arena::Region* NewRegion() {
    void* raw = ::mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t base = (start + kRegionSize - 1) & ~std::uintptr_t{kRegionSize - 1};
    if (base > start) {
        ::munmap(raw, base - start);
    }
    if (start + 2 * kRegionSize > base + kRegionSize) {
        ::munmap(reinterpret_cast<void*>(base + kRegionSize),
                 start + 2 * kRegionSize - (base + kRegionSize));
    }
    ::madvise(reinterpret_cast<void*>(base), kRegionSize, MADV_HUGEPAGE);
    auto* region = new (std::nothrow) Arena::Region();
    Remembered& blocks = Blocks();
    try {
        // A record that could not be allocated joins the failures of emplace in the catch, so one
        // path unmaps the region.
        if (region == nullptr) {
            throw std::bad_alloc();
        }
        region->base = base;
        const std::lock_guard<std::mutex> hold(blocks.lock);
        blocks.regions.emplace(base, region);
        blocks.count.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        delete region;
        ::munmap(reinterpret_cast<void*>(base), kRegionSize);
        return nullptr;
    }
    return region;
}

// Forgets a region (the lock held); the caller unmaps it after.
void ForgetRegion(Remembered& blocks, Arena::Region* region) {
    // Comes before the unmapping: the system may hand the same address to another thread at once,
    // whose emplace would then meet the old entry.
    blocks.regions.erase(region->base);
    blocks.count.fetch_sub(1, std::memory_order_relaxed);
}

void DropRegion(Arena::Region* region) {
    ::munmap(reinterpret_cast<void*>(region->base), kRegionSize);
    delete region;
}

}  // namespace

Arena::~Arena() {
    Close();
}

void Arena::Close() {
    if (m_region == nullptr) {
        return;
    }
    Region* region = m_region;
    m_region = nullptr;
    Remembered& blocks = Blocks();
    bool drop = false;
    {
        // Clearing open and testing live under one lock leaves exactly one side to drop the
        // region: this call when no block is left, otherwise the FreeUnsized that brings live to
        // 0.
        const std::lock_guard<std::mutex> hold(blocks.lock);
        region->open = false;
        if (region->live == 0) {
            ForgetRegion(blocks, region);
            drop = true;
        }
    }
    if (drop) {
        DropRegion(region);
    }
}

void* Arena::Allocate(std::size_t size) {
    // Rounds up to 16 bytes, with one unit as the least: 20 gives 32 and 0 gives 16.
    const std::size_t need = (std::max<std::size_t>(size, 1) + 15) & ~std::size_t{15};
    // The cap keeps the unused tail of a region under 2 MB, since the arena moves on only when a
    // request does not fit.
    if (need > kRegionSize / 4) {
        return nullptr;
    }
    if (m_region == nullptr || m_region->used + need > kRegionSize) {
        Close();
        m_region = NewRegion();
        if (m_region == nullptr) {
            return nullptr;
        }
    }
    void* p = reinterpret_cast<void*>(m_region->base + m_region->used);
    m_region->used += need;
    Remembered& blocks = Blocks();
    const std::lock_guard<std::mutex> hold(blocks.lock);
    ++m_region->live;
    return p;
}

void* Allocate(std::size_t size) {
    if (size < kMappedFrom) {
        // malloc(0) may return null, which a caller would take for a lack of memory.
        return std::malloc(size == 0 ? 1 : size);
    }
    return Map(size);
}

void Free(void* p, std::size_t size) {
    if (p == nullptr) {
        return;
    }
    if (size < kMappedFrom) {
        std::free(p);
    } else {
        ::munmap(p, MappedLength(size));
    }
}

void* AllocateUnsized(std::size_t size) {
    if (size < kMappedFrom) {
        return std::malloc(size);
    }
    void* p = Map(size);
    if (p != nullptr) {
        Remembered& blocks = Blocks();
        // A block that could not be remembered is unmapped again, because FreeUnsized would pass
        // its address to the heap.
        try {
            const std::lock_guard<std::mutex> hold(blocks.lock);
            blocks.sizes.emplace(p, size);
            blocks.count.fetch_add(1, std::memory_order_relaxed);
        } catch (...) {
            ::munmap(p, MappedLength(size));
            return nullptr;
        }
    }
    return p;
}

void FreeUnsized(void* p) {
    if (p == nullptr) {
        return;
    }
    Remembered& blocks = Blocks();
    // With nothing remembered the pointer must come from malloc, and the lock is spared. A
    // remembered block keeps the count above zero until it is freed.
    if (blocks.count.load(std::memory_order_relaxed) != 0) {
        std::size_t size = 0;
        Arena::Region* drop = nullptr;
        bool found = false;
        {
            const std::lock_guard<std::mutex> hold(blocks.lock);
            if (const auto it = blocks.sizes.find(p); it != blocks.sizes.end()) {
                size = it->second;
                blocks.sizes.erase(it);
                blocks.count.fetch_sub(1, std::memory_order_relaxed);
                found = true;
            } else if (const auto r = blocks.regions.find(reinterpret_cast<std::uintptr_t>(p) &
                                                          ~std::uintptr_t{kRegionSize - 1});
                       r != blocks.regions.end()) {
                Arena::Region* region = r->second;
                found = true;
                if (--region->live == 0 && !region->open) {
                    ForgetRegion(blocks, region);
                    drop = region;
                }
            }
        }
        // Remembered sizes are at least kMappedFrom, so 0 means that no block with its own mapping
        // was found.
        if (size != 0) {
            ::munmap(p, MappedLength(size));
        }
        if (drop != nullptr) {
            DropRegion(drop);
        }
        if (found) {
            return;
        }
    }
    std::free(p);
}

}  // namespace host::bigmemory
