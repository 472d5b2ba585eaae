#include "core/VekPool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEKPOOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEKPOOL_ASAN 1
#endif

#ifdef VEKPOOL_ASAN
#include <sanitizer/asan_interface.h>
#define VEKPOOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VEKPOOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VEKPOOL_POISON(p, n) ((void)(p), (void)(n))
#define VEKPOOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Every type cut from the pool (records, layers, sample arrays, variables, their vectors) needs
// no more than 8; a finer grain makes a job's many small objects take less memory.
constexpr size_t kAlign = 8;
constexpr size_t RoundUp(size_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

// While a block is a thread's current block its count starts from kOpen, so that cutting memory
// needs no atomic step: deletes count down from kOpen, and when the thread moves on it takes off
// kOpen less what it cut. Whoever brings the count to zero hands the block back.
constexpr int64_t kOpen = int64_t(1) << 62;

struct Block {
    std::atomic<int64_t> live{0};
    size_t used = 0;
};

// Before every allocation: the block it was cut from, or null for the ordinary heap. The size
// is kept only where the address sanitizer marks freed memory.
struct Header {
    Block* block;
#ifdef VEKPOOL_ASAN
    size_t size;
#endif
};

constexpr size_t kHeaderSize = RoundUp(sizeof(Header));
constexpr size_t kBlockStart = RoundUp(sizeof(Block));
// Larger requests are not worth cutting from a block.
constexpr size_t kLargest = vekpool::kBlockSize / 4;

// Kept free blocks. Never destroyed: objects may be deleted during the program's own exit.
struct Store {
    std::mutex mutex;
    std::vector<Block*> free;
    uint64_t made = 0;
};

Store& TheStore() {
    static Store* store = [] {
        auto* s = new Store;
        s->free.reserve(vekpool::kKeptBlocks);
        return s;
    }();
    return *store;
}

Block* TakeBlock() {
    Block* block = nullptr;
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        if (!store.free.empty()) {
            block = store.free.back();
            store.free.pop_back();
        } else {
            ++store.made;
        }
    }
    if (block) {
        VEKPOOL_UNPOISON(block, kBlockStart);
    } else {
        void* raw = std::malloc(vekpool::kBlockSize);
        if (!raw)
            throw std::bad_alloc();
        block = new (raw) Block;
        VEKPOOL_POISON(static_cast<uint8_t*>(raw) + kBlockStart, vekpool::kBlockSize - kBlockStart);
    }
    block->live.store(kOpen, std::memory_order_relaxed);
    block->used = kBlockStart;
    return block;
}

void GiveBack(Block* block) {
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> lock(store.mutex);
        if (store.free.size() < vekpool::kKeptBlocks) {
            store.free.push_back(block);
            VEKPOOL_POISON(block, kBlockStart);
            return;
        }
    }
    VEKPOOL_UNPOISON(block, vekpool::kBlockSize);
    block->~Block();
    std::free(block);
}

void Release(Block* block, int64_t count) {
    if (block->live.fetch_sub(count, std::memory_order_acq_rel) == count)
        GiveBack(block);
}

// Trivially destructible, so reaching it costs no guard; ThreadEnd hands the current block back
// when the thread ends.
struct ThreadState {
    Block* current;
    int64_t cut;  // allocations cut from the current block
    int scopes;
    void Close() {
        if (current)
            Release(current, kOpen - cut);
        current = nullptr;
        cut = 0;
    }
};

thread_local ThreadState t_state{};

struct ThreadEnd {
    bool armed = false;
    ~ThreadEnd() { t_state.Close(); }
};
thread_local ThreadEnd t_end;

// Makes the next block the thread's current one.
[[gnu::noinline]] void NextBlock(ThreadState& state) {
    t_end.armed = true;  // the first use registers the hand-back at the thread's end
    Block* next = TakeBlock();
    state.Close();
    state.current = next;
}

[[gnu::noinline]] void* AllocateFromHeap(size_t size) {
    if (size > size_t(-1) - kHeaderSize)
        throw std::bad_alloc();
    void* raw = std::malloc(kHeaderSize + size);
    if (!raw)
        throw std::bad_alloc();
    auto* header = static_cast<Header*>(raw);
    header->block = nullptr;
#ifdef VEKPOOL_ASAN
    header->size = size;
#endif
    return static_cast<uint8_t*>(raw) + kHeaderSize;
}

}  // namespace

namespace vekpool {

void* Allocate(size_t size) {
    ThreadState& state = t_state;
    if (state.scopes == 0 || size > kLargest)
        return AllocateFromHeap(size);
    const size_t need = kHeaderSize + RoundUp(size);
    if (!state.current || state.current->used + need > kBlockSize)
        NextBlock(state);
    Block* block = state.current;
    uint8_t* p = reinterpret_cast<uint8_t*>(block) + block->used;
    block->used += need;
    ++state.cut;
    VEKPOOL_UNPOISON(p, need);
    auto* header = reinterpret_cast<Header*>(p);
    header->block = block;
#ifdef VEKPOOL_ASAN
    header->size = size;
#endif
    VEKPOOL_POISON(p, kHeaderSize);
    return p + kHeaderSize;
}

void Free(void* p) noexcept {
    if (!p)
        return;
    uint8_t* start = static_cast<uint8_t*>(p) - kHeaderSize;
    VEKPOOL_UNPOISON(start, kHeaderSize);
    const Header header = *reinterpret_cast<Header*>(start);
    if (!header.block) {
        std::free(start);
        return;
    }
#ifdef VEKPOOL_ASAN
    VEKPOOL_POISON(start, kHeaderSize + RoundUp(header.size));
#endif
    Release(header.block, 1);
}

size_t KeptBlocks() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.free.size();
}

uint64_t BlocksMade() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.made;
}

}  // namespace vekpool

VekPoolScope::VekPoolScope() {
    ++t_state.scopes;
}

VekPoolScope::~VekPoolScope() {
    --t_state.scopes;
}
