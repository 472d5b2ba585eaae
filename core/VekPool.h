#pragma once
// Memory for the many small objects one file read makes: records, their layers, variable tables
// and sample arrays. While a VekPoolScope is open on a thread, objects of classes deriving from
// VekPooled, buffers taken with vekpool::Allocate and containers using VekPoolAllocator are cut
// one after the other from 1 MiB blocks instead of being allocated one by one. Every object keeps
// its own lifetime (a record handed out lives on after its job is closed); a block is reused once
// every object cut from it has been deleted. Up to kKeptBlocks free blocks stay with the process,
// so a job read after another was closed reuses memory that is already mapped instead of asking
// the system for fresh pages. Outside a scope the same calls take memory from the ordinary heap.
//
// Any thread may delete what another thread made. Memory is aligned to 8 bytes.

#include <cstddef>
#include <cstdint>
#include <new>

namespace vekpool {

constexpr size_t kBlockSize = size_t(1) << 20;
constexpr size_t kKeptBlocks = 64;

// `size` bytes, uninitialised; never null (throws std::bad_alloc).
void* Allocate(size_t size);
// Gives back memory from Allocate; null is ignored.
void Free(void* p) noexcept;
// Free blocks currently kept for reuse.
size_t KeptBlocks();
// Blocks ever asked of the system (kept blocks taken again do not count).
uint64_t BlocksMade();

// Frees memory from Allocate, for owning handles.
struct Deleter {
    void operator()(void* p) const noexcept { Free(p); }
};

}  // namespace vekpool

// While alive, allocations on this thread come from the pool. Scopes nest.
class VekPoolScope {
public:
    VekPoolScope();
    ~VekPoolScope();
    VekPoolScope(const VekPoolScope&) = delete;
    VekPoolScope& operator=(const VekPoolScope&) = delete;
};

// Base for classes whose objects a file read makes in bulk.
class VekPooled {
public:
    static void* operator new(size_t size) { return vekpool::Allocate(size); }
    static void operator delete(void* p) noexcept { vekpool::Free(p); }
};

// Standard allocator over vekpool, for the containers inside pooled objects.
template <class T>
class VekPoolAllocator {
public:
    using value_type = T;
    VekPoolAllocator() = default;
    template <class U>
    VekPoolAllocator(const VekPoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(vekpool::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { vekpool::Free(p); }
    template <class U>
    bool operator==(const VekPoolAllocator<U>&) const noexcept {
        return true;
    }
};
