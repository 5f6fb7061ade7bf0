#include "world/collision/ImplicitGrid.h"

#include "platform/foundation/Assert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// floor() of a float as a count in [0, limit]; computed before any integer
// conversion so that a huge or NaN coordinate cannot overflow it.
uint32_t limitExtent(float value, uint32_t limit)
{
    if (!(value > 0))
        return 0;
    if (value >= float(limit))
        return limit;
    return uint32_t(value);
}

// Columns and rows are capped at 65535, far beyond any world, so that a wild
// dimension cannot ask for masks without end.
uint32_t countFromDimension(float value)
{
    return limitExtent(std::floor(value), std::numeric_limits<uint16_t>::max());
}

// A depth that is not a number sorts behind every other.
float sortableDepth(float depth)
{
    return std::isnan(depth) ? -std::numeric_limits<float>::infinity() : depth;
}

struct Kept {
    float depth;
    uint32_t slot;
};

// Greatest depth first; among equal depths the lower slot.
bool inFrontOf(const Kept& a, const Kept& b)
{
    return a.depth > b.depth || (a.depth == b.depth && a.slot < b.slot);
}

} // namespace

ImplicitGrid::ImplicitGrid(CGSize dimensions, CGSize cellSize, uint32_t maxObjects)
    : maxObjects_(maxObjects)
    , wordsPerMask_(uint32_t((uint64_t(maxObjects) + 31) / 32))
    , cellSize_(cellSize)
    , columns_(countFromDimension(dimensions.width))
    , rows_(countFromDimension(dimensions.height))
    , entries_(maxObjects)
    , columnMasks_(size_t(columns_) * wordsPerMask_)
    , rowMasks_(size_t(rows_) * wordsPerMask_)
    , rowCandidates_(wordsPerMask_)
    , columnCandidates_(wordsPerMask_)
{
}

void ImplicitGrid::GetGridExtents(const LGAABB& box, uint32_t& x0, uint32_t& x1, uint32_t& y0, uint32_t& y1) const
{
    const float rx = 1.0f / (cellSize_.width + 0.01f);
    const float ry = 1.0f / (cellSize_.height + 0.01f);
    x0 = limitExtent(std::floor(box.min.x * rx), columns_);
    x1 = limitExtent(std::floor(box.max.x * rx) + 1, columns_);
    y0 = limitExtent(std::floor(box.min.y * ry), rows_);
    y1 = limitExtent(std::floor(box.max.y * ry) + 1, rows_);
}

void ImplicitGrid::markSlot(uint32_t slot, const LGAABB& bounds, bool set)
{
    uint32_t x0, x1, y0, y1;
    GetGridExtents(bounds, x0, x1, y0, y1);
    const uint32_t word = slot / 32;
    const uint32_t bit = 1u << (slot % 32);
    for (uint32_t column = x0; column < x1; ++column) {
        uint32_t& w = columnMask(column)[word];
        w = set ? (w | bit) : (w & ~bit);
    }
    for (uint32_t row = y0; row < y1; ++row) {
        uint32_t& w = rowMask(row)[word];
        w = set ? (w | bit) : (w & ~bit);
    }
}

uint32_t ImplicitGrid::AddObject(LGCollisionObject* object, const LGAABB& bounds, float depth, uint32_t flags)
{
    // Also refuses a table of no slots, where maxObjects - 1 would wrap around.
    if (maxObjects_ == 0 || nextFree_ >= maxObjects_ - 1)
        return kInvalidSlot;
    const uint32_t slot = nextFree_;
    nextFree_ = slot + 1;
    while (nextFree_ < maxObjects_ && entries_[nextFree_].object)
        ++nextFree_;
    entries_[slot] = { object, bounds, sortableDepth(depth), flags };
    markSlot(slot, bounds, true);
    return slot;
}

void ImplicitGrid::UpdateObject(uint32_t slot, const LGAABB& bounds, float depth, uint32_t flags)
{
    QV_ASSERT(slot < maxObjects_, "slot %u out of range", slot);
    ObjectEntry& entry = entries_[slot];
    if (!(entry.bounds == bounds)) {
        markSlot(slot, entry.bounds, false);
        markSlot(slot, bounds, true);
        entry.bounds = bounds;
    }
    entry.depth = sortableDepth(depth);
    entry.flags = flags;
}

void ImplicitGrid::RemoveObject(uint32_t slot)
{
    QV_ASSERT(slot < maxObjects_, "slot %u out of range", slot);
    markSlot(slot, entries_[slot].bounds, false);
    entries_[slot] = {};
    nextFree_ = std::min(nextFree_, slot);
}

void ImplicitGrid::RemoveAllObjects()
{
    nextFree_ = 0;
    std::fill(entries_.begin(), entries_.end(), ObjectEntry {});
    std::fill(columnMasks_.begin(), columnMasks_.end(), 0u);
    std::fill(rowMasks_.begin(), rowMasks_.end(), 0u);
}

void ImplicitGrid::Resize(CGSize dimensions)
{
    columns_ = countFromDimension(dimensions.width);
    rows_ = countFromDimension(dimensions.height);
    columnMasks_.assign(size_t(columns_) * wordsPerMask_, 0u);
    rowMasks_.assign(size_t(rows_) * wordsPerMask_, 0u);
    // Marked again from the stored boxes: a box cut off by a smaller grid spans
    // its columns again once the grid grows back.
    for (uint32_t slot = 0; slot < maxObjects_; ++slot) {
        if (entries_[slot].object)
            markSlot(slot, entries_[slot].bounds, true);
    }
}

uint32_t ImplicitGrid::GetObjects(
    const LGAABB& box, uint32_t inc, uint32_t exc, LGCollisionObject** output, uint32_t maximum)
{
    const uint32_t limit = std::min(maximum, kMaxQueryResults);
    uint32_t x0, x1, y0, y1;
    GetGridExtents(box, x0, x1, y0, y1);
    if (limit == 0 || x0 >= x1 || y0 >= y1)
        return 0;

    std::fill(rowCandidates_.begin(), rowCandidates_.end(), 0u);
    std::fill(columnCandidates_.begin(), columnCandidates_.end(), 0u);
    for (uint32_t row = y0; row < y1; ++row) {
        const uint32_t* mask = rowMask(row);
        for (uint32_t w = 0; w < wordsPerMask_; ++w)
            rowCandidates_[w] |= mask[w];
    }
    for (uint32_t column = x0; column < x1; ++column) {
        const uint32_t* mask = columnMask(column);
        for (uint32_t w = 0; w < wordsPerMask_; ++w)
            columnCandidates_[w] |= mask[w];
    }

    // Beyond the limit the entry furthest back gives way, so the front-most
    // matches are the ones kept whatever their slots. While full, `kept` is a heap
    // with that entry on top.
    Kept kept[kMaxQueryResults];
    uint32_t count = 0;
    for (uint32_t w = 0; w < wordsPerMask_; ++w) {
        for (uint32_t bits = rowCandidates_[w] & columnCandidates_[w]; bits; bits &= bits - 1) {
            const uint32_t slot = w * 32 + uint32_t(std::countr_zero(bits));
            const ObjectEntry& entry = entries_[slot];
            if ((entry.flags & inc) != inc || (entry.flags & exc) != 0 || !LGAABBIntersects(box, entry.bounds))
                continue;
            const Kept candidate { entry.depth, slot };
            if (count < limit) {
                kept[count++] = candidate;
                if (count == limit)
                    std::make_heap(kept, kept + count, inFrontOf);
            } else if (inFrontOf(candidate, kept[0])) {
                std::pop_heap(kept, kept + count, inFrontOf);
                kept[count - 1] = candidate;
                std::push_heap(kept, kept + count, inFrontOf);
            }
        }
    }
    std::sort(kept, kept + count, inFrontOf);
    for (uint32_t i = 0; i < count; ++i)
        output[i] = entries_[kept[i].slot].object;
    return count;
}
