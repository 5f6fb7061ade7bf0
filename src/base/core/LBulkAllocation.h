#pragma once

// Memory for the small objects that are made by the thousand (a saved game's
// buildings, their tasks and flags, definition proxies). Each thread carves them
// out of 64 KB blocks of its own, one after the other in the order they are made,
// and keeps the blocks of objects that went away for the next ones of the same size:
// a load makes thousands of them with a handful of allocations, close together in
// memory, instead of one heap allocation each.
//
// Objects may go away on any thread; the block then serves that thread. Blocks are
// never given back (what is kept is bounded by the most such objects alive at once).
// Sizes above kLargestSize go to the heap as usual.
//
//     class QVFlags : public platform::Object, ... {
//         QV_BULK_ALLOCATED
//     public: ...
//
// The macro gives the class (and its subclasses) operator new and delete; it leaves the
// access at private.

#include <cstddef>

namespace LBulkAllocation {

inline constexpr size_t kGranule = 16; // every object's size is rounded up to a multiple
inline constexpr size_t kLargestSize = 512;
inline constexpr size_t kBlockSize = 64 * 1024;

void* allocate(size_t size);
void deallocate(void* pointer, size_t size) noexcept;

// The pieces this thread holds ready for objects of `size` (for tests).
size_t freePiecesForSize(size_t size);

} // namespace LBulkAllocation

#define QV_BULK_ALLOCATED                                                                                              \
public:                                                                                                                \
    static void* operator new(std::size_t size)                                                                        \
    {                                                                                                                  \
        return ::LBulkAllocation::allocate(size);                                                                      \
    }                                                                                                                  \
    static void operator delete(void* pointer, std::size_t size) noexcept                                              \
    {                                                                                                                  \
        ::LBulkAllocation::deallocate(pointer, size);                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:
