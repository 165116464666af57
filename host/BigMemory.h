#pragma once

// Memory for buffers of a megabyte and more (a drawing file's bytes, its
// parts inflated for the parser, a package being written): mapped on its
// own, on a 2 MB boundary, and offered to the kernel for transparent huge
// pages, so that filling it takes a page fault per 2 MB rather than one per
// 4 KB, and giving it back frees whole pages at once. Smaller requests go to
// the ordinary heap.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace host::bigmemory {

// Requests of this many bytes and more are mapped.
inline constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
// An arena's regions are of this size, each on a boundary of its size.
inline constexpr std::size_t kRegionSize = std::size_t{8} << 20;

// `size` bytes (any size), or null when the system has no memory for them.
void* Allocate(std::size_t size);
// Gives back what Allocate(size) returned.
void Free(void* p, std::size_t size);

// The same for a caller that frees without the size (the XML library): what
// is mapped is remembered until it is given back.
void* AllocateUnsized(std::size_t size);
// Gives back what AllocateUnsized or an Arena returned, or what the
// ordinary heap (malloc) did.
void FreeUnsized(void* p);

// The many small blocks of one large job (the node pages of one large part
// being parsed), cut in order from regions of big memory. Blocks are freed
// one by one through FreeUnsized, from any thread; a region is given back
// when every block cut from it is freed and the arena has moved past it or
// ended. Used by one thread at a time.
class Arena {
  public:
    Arena() = default;
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // A block of `size` bytes (less than kMappedFrom), 16-byte aligned; null
    // when the system has no memory for a new region.
    void* Allocate(std::size_t size);

    struct Region;

  private:
    void Close();
    Region* m_region = nullptr;
};

// A standard allocator over Allocate and Free. Elements made without a
// value are left as they are (resize of a byte buffer about to be filled
// writes nothing first).
template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* p = Allocate(n * sizeof(T));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) { Free(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const Allocator<U>&) const {
        return true;
    }
};

}  // namespace host::bigmemory

namespace host {

// Bytes of a file or package, in big memory.
using ByteBuffer = std::vector<char, bigmemory::Allocator<char>>;

}  // namespace host
