#include "host/BigMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace host::bigmemory {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kPage = 4096;

std::size_t MappedLength(std::size_t size) {
    return (size + kPage - 1) / kPage * kPage;
}

void* Map(std::size_t size) {
    const std::size_t length = MappedLength(size);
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

// The mapped blocks AllocateUnsized handed out, by address.
struct Remembered {
    std::mutex lock;
    std::unordered_map<void*, std::size_t> sizes;
    std::atomic<std::size_t> count{0};
};

Remembered& Blocks() {
    static Remembered* blocks = new Remembered();  // outlives every static that frees
    return *blocks;
}

}  // namespace

void* Allocate(std::size_t size) {
    if (size < kMappedFrom) {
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
    if (blocks.count.load(std::memory_order_relaxed) != 0) {
        std::size_t size = 0;
        {
            const std::lock_guard<std::mutex> hold(blocks.lock);
            const auto it = blocks.sizes.find(p);
            if (it != blocks.sizes.end()) {
                size = it->second;
                blocks.sizes.erase(it);
                blocks.count.fetch_sub(1, std::memory_order_relaxed);
            }
        }
        if (size != 0) {
            ::munmap(p, MappedLength(size));
            return;
        }
    }
    std::free(p);
}

}  // namespace host::bigmemory
