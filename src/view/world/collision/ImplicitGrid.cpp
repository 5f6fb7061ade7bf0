#include "view/world/collision/ImplicitGrid.h"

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
    : m_maxObjects(maxObjects)
    , m_wordsPerMask(uint32_t((uint64_t(maxObjects) + 31) / 32))
    , m_cellSize(cellSize)
    , m_columns(countFromDimension(dimensions.width))
    , m_rows(countFromDimension(dimensions.height))
    , m_entries(maxObjects)
    , m_columnMasks(size_t(m_columns) * m_wordsPerMask)
    , m_rowMasks(size_t(m_rows) * m_wordsPerMask)
    , m_rowCandidates(m_wordsPerMask)
    , m_columnCandidates(m_wordsPerMask)
{
}

void ImplicitGrid::GetGridExtents(const LGAABB& box, uint32_t& x0, uint32_t& x1, uint32_t& y0, uint32_t& y1) const
{
    const float rx = 1.0f / (m_cellSize.width + 0.01f);
    const float ry = 1.0f / (m_cellSize.height + 0.01f);
    x0 = limitExtent(std::floor(box.min.x * rx), m_columns);
    x1 = limitExtent(std::floor(box.max.x * rx) + 1, m_columns);
    y0 = limitExtent(std::floor(box.min.y * ry), m_rows);
    y1 = limitExtent(std::floor(box.max.y * ry) + 1, m_rows);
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
    if (m_maxObjects == 0 || m_nextFree >= m_maxObjects - 1)
        return kInvalidSlot;
    const uint32_t slot = m_nextFree;
    m_nextFree = slot + 1;
    while (m_nextFree < m_maxObjects && m_entries[m_nextFree].object)
        ++m_nextFree;
    m_entries[slot] = { object, bounds, sortableDepth(depth), flags };
    markSlot(slot, bounds, true);
    return slot;
}

void ImplicitGrid::UpdateObject(uint32_t slot, const LGAABB& bounds, float depth, uint32_t flags)
{
    QV_ASSERT(slot < m_maxObjects, "slot %u out of range", slot);
    ObjectEntry& entry = m_entries[slot];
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
    QV_ASSERT(slot < m_maxObjects, "slot %u out of range", slot);
    markSlot(slot, m_entries[slot].bounds, false);
    m_entries[slot] = {};
    m_nextFree = std::min(m_nextFree, slot);
}

void ImplicitGrid::RemoveAllObjects()
{
    m_nextFree = 0;
    std::fill(m_entries.begin(), m_entries.end(), ObjectEntry {});
    std::fill(m_columnMasks.begin(), m_columnMasks.end(), 0u);
    std::fill(m_rowMasks.begin(), m_rowMasks.end(), 0u);
}

void ImplicitGrid::Resize(CGSize dimensions)
{
    m_columns = countFromDimension(dimensions.width);
    m_rows = countFromDimension(dimensions.height);
    m_columnMasks.assign(size_t(m_columns) * m_wordsPerMask, 0u);
    m_rowMasks.assign(size_t(m_rows) * m_wordsPerMask, 0u);
    // Marked again from the stored boxes: a box cut off by a smaller grid spans
    // its columns again once the grid grows back.
    for (uint32_t slot = 0; slot < m_maxObjects; ++slot) {
        if (m_entries[slot].object)
            markSlot(slot, m_entries[slot].bounds, true);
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

    std::fill(m_rowCandidates.begin(), m_rowCandidates.end(), 0u);
    std::fill(m_columnCandidates.begin(), m_columnCandidates.end(), 0u);
    for (uint32_t row = y0; row < y1; ++row) {
        const uint32_t* mask = rowMask(row);
        for (uint32_t w = 0; w < m_wordsPerMask; ++w)
            m_rowCandidates[w] |= mask[w];
    }
    for (uint32_t column = x0; column < x1; ++column) {
        const uint32_t* mask = columnMask(column);
        for (uint32_t w = 0; w < m_wordsPerMask; ++w)
            m_columnCandidates[w] |= mask[w];
    }

    // Beyond the limit the entry furthest back gives way, so the front-most
    // matches are the ones kept whatever their slots. While full, `kept` is a heap
    // with that entry on top.
    Kept kept[kMaxQueryResults];
    uint32_t count = 0;
    for (uint32_t w = 0; w < m_wordsPerMask; ++w) {
        for (uint32_t bits = m_rowCandidates[w] & m_columnCandidates[w]; bits; bits &= bits - 1) {
            const uint32_t slot = w * 32 + uint32_t(std::countr_zero(bits));
            const ObjectEntry& entry = m_entries[slot];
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
        output[i] = m_entries[kept[i].slot].object;
    return count;
}
