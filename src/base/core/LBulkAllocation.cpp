#include "base/core/LBulkAllocation.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_BULK_POISONING 1
#endif
#endif
#if !defined(QV_BULK_POISONING) && defined(__SANITIZE_ADDRESS__)
#define QV_BULK_POISONING 1
#endif

#if QV_BULK_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace LBulkAllocation {
namespace {

constexpr size_t kClasses = kLargestSize / kGranule;
constexpr size_t kLine = 64;

// Memory not handed out (free pieces, the uncarved rest of a block) stays poisoned
// under AddressSanitizer, so a use after release is still caught until the piece is
// handed out again.
void poison([[maybe_unused]] void* pointer, [[maybe_unused]] size_t size)
{
#if QV_BULK_POISONING
    ASAN_POISON_MEMORY_REGION(pointer, size);
#endif
}

void unpoison([[maybe_unused]] void* pointer, [[maybe_unused]] size_t size)
{
#if QV_BULK_POISONING
    ASAN_UNPOISON_MEMORY_REGION(pointer, size);
#endif
}

struct Piece {
    Piece* next;
};

Piece* nextOf(Piece* piece)
{
    unpoison(piece, sizeof(Piece));
    Piece* next = piece->next;
    poison(piece, sizeof(Piece));
    return next;
}

struct FreeList {
    Piece* head = nullptr;
    size_t count = 0;
};

// What threads that ended left: their free pieces and the rest of their last block.
// Also the owner of every block, so none is ever lost from sight.
struct Shared {
    std::mutex mutex;
    std::vector<void*> blocks;
    FreeList orphans[kClasses];
    std::vector<std::pair<char*, char*>> spareRests;
    std::atomic<bool> hasOrphans { false };
};

Shared& shared()
{
    static Shared* state = new Shared; // lives as long as the blocks
    return *state;
}

// Set once this thread's pools are gone (objects released by later thread-exit or
// static destructors then go straight to the orphans).
thread_local bool t_poolsGone = false;

void addOrphan(Shared& common, size_t index, Piece* piece)
{
    unpoison(piece, sizeof(Piece));
    piece->next = common.orphans[index].head;
    poison(piece, sizeof(Piece));
    common.orphans[index].head = piece;
    ++common.orphans[index].count;
}

struct ThreadPools {
    FreeList lists[kClasses];
    char* cursor = nullptr;
    char* end = nullptr;

    ~ThreadPools()
    {
        t_poolsGone = true;
        Shared& common = shared();
        std::lock_guard lock(common.mutex);
        bool any = false;
        for (size_t i = 0; i < kClasses; ++i) {
            FreeList& list = lists[i];
            while (list.head) {
                Piece* piece = list.head;
                list.head = nextOf(piece);
                addOrphan(common, i, piece);
                any = true;
            }
            list.count = 0;
        }
        if (any)
            common.hasOrphans.store(true, std::memory_order_release);
        if (cursor && end - cursor >= ptrdiff_t(kGranule))
            common.spareRests.emplace_back(cursor, end);
        cursor = end = nullptr;
    }
};

ThreadPools& pools()
{
    thread_local ThreadPools state;
    return state;
}

size_t classIndex(size_t size)
{
    return (size + kGranule - 1) / kGranule - 1;
}

// Takes over the pieces of size class `index` that ended threads left; false when none.
bool adoptOrphans(ThreadPools& local, size_t index)
{
    Shared& common = shared();
    if (!common.hasOrphans.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(common.mutex);
    FreeList& orphans = common.orphans[index];
    if (!orphans.head)
        return false;
    local.lists[index] = orphans;
    orphans = FreeList();
    return true;
}

void* carve(ThreadPools& local, size_t rounded)
{
    if (local.end - local.cursor < ptrdiff_t(rounded)) {
        // The rest of the current block too small for this size stays unused.
        Shared& common = shared();
        std::lock_guard lock(common.mutex);
        while (!common.spareRests.empty()) {
            auto [begin, end] = common.spareRests.back();
            common.spareRests.pop_back();
            if (end - begin >= ptrdiff_t(rounded)) {
                local.cursor = begin;
                local.end = end;
                break;
            }
        }
        if (local.end - local.cursor < ptrdiff_t(rounded)) {
            char* block = static_cast<char*>(::operator new(kBlockSize));
            common.blocks.push_back(block);
            poison(block, kBlockSize);
            local.cursor = block;
            local.end = block + kBlockSize;
        }
    }
    char* piece = local.cursor;
    local.cursor += rounded;
    unpoison(piece, rounded);
    return piece;
}

} // namespace

void* allocate(size_t size)
{
    if (size == 0 || size > kLargestSize)
        return ::operator new(size);
    size_t index = classIndex(size);
    size_t rounded = (index + 1) * kGranule;
    if (t_poolsGone)
        return ::operator new(rounded); // may end among the orphans, so of the full piece size
    ThreadPools& local = pools();
    FreeList& list = local.lists[index];
    if (list.head || adoptOrphans(local, index)) {
        Piece* piece = list.head;
        list.head = nextOf(piece);
        --list.count;
        // Pieces come back in the order their objects went, scattered and long out of
        // the cache: the whole next one (its link first) is fetched now, for writing,
        // while this object is being made, so that making the next one does not wait.
        if (Piece* next = list.head) {
            for (size_t offset = 0; offset < rounded; offset += kLine)
                __builtin_prefetch(reinterpret_cast<const char*>(next) + offset, 1);
        }
        unpoison(piece, rounded);
        return piece;
    }
    return carve(local, rounded);
}

void deallocate(void* pointer, size_t size) noexcept
{
    if (!pointer)
        return;
    if (size == 0 || size > kLargestSize) {
        ::operator delete(pointer);
        return;
    }
    size_t index = classIndex(size);
    auto* piece = static_cast<Piece*>(pointer);
    if (t_poolsGone) {
        Shared& common = shared();
        std::lock_guard lock(common.mutex);
        poison(piece, (index + 1) * kGranule);
        addOrphan(common, index, piece);
        common.hasOrphans.store(true, std::memory_order_release);
        return;
    }
    FreeList& list = pools().lists[index];
    piece->next = list.head;
    list.head = piece;
    ++list.count;
    poison(piece, (index + 1) * kGranule);
}

size_t freePiecesForSize(size_t size)
{
    if (size == 0 || size > kLargestSize || t_poolsGone)
        return 0;
    return pools().lists[classIndex(size)].count;
}

} // namespace LBulkAllocation
