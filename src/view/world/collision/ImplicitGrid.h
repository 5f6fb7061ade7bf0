#pragma once

// A fixed table of object slots indexed by bit masks: for every grid column and
// every grid row one mask with a bit per slot whose box spans it. A box query ORs
// the masks of the rows it touches and of the columns it touches, ANDs the two and
// tests only the slots left. Slot s is bit (s mod 32) of word (s / 32).
//
// Queries allocate nothing: the candidate masks are scratch words made with the
// table and the kept entries live on the stack (main thread only).

#include "view/world/grid/LGAABB.h"

#include <cstdint>
#include <vector>

class LGCollisionObject;

class ImplicitGrid {
public:
    static constexpr uint32_t kInvalidSlot = 0xFFFFFFFF;
    // A query keeps at most this many matches: the front-most ones.
    static constexpr uint32_t kMaxQueryResults = 128;

    struct ObjectEntry {
        LGCollisionObject* object = nullptr; // not owned; none = free slot
        LGAABB bounds;
        float depth = 0;
        uint32_t flags = 0;
    };

    ImplicitGrid(CGSize dimensions, CGSize cellSize, uint32_t maxObjects);

    // The slot taken, or kInvalidSlot when the table is full. The last slot is
    // never filled: a table of n slots holds n - 1 objects.
    uint32_t AddObject(LGCollisionObject* object, const LGAABB& bounds, float depth, uint32_t flags);
    void UpdateObject(uint32_t slot, const LGAABB& bounds, float depth, uint32_t flags);
    void RemoveObject(uint32_t slot);
    void RemoveAllObjects();
    // New numbers of columns and rows (the floors of the dimensions).
    void Resize(CGSize dimensions);

    // Writes the matching objects overlapping the box, greatest depth first (equal
    // depths in slot order), and returns how many. With more matches than
    // min(maximum, kMaxQueryResults) the front-most are kept.
    uint32_t GetObjects(const LGAABB& box, uint32_t inc, uint32_t exc, LGCollisionObject** output, uint32_t maximum);
    // Columns [x0, x1) and rows [y0, y1) that the box touches, limited to the grid.
    void GetGridExtents(const LGAABB& box, uint32_t& x0, uint32_t& x1, uint32_t& y0, uint32_t& y1) const;

    uint32_t maxObjects() const { return m_maxObjects; }
    uint32_t wordsPerMask() const { return m_wordsPerMask; }
    uint32_t columns() const { return m_columns; }
    uint32_t rows() const { return m_rows; }
    uint32_t nextFree() const { return m_nextFree; }
    const ObjectEntry& entry(uint32_t slot) const { return m_entries.at(slot); }

private:
    void markSlot(uint32_t slot, const LGAABB& bounds, bool set);
    uint32_t* columnMask(uint32_t column) { return m_columnMasks.data() + size_t(column) * m_wordsPerMask; }
    uint32_t* rowMask(uint32_t row) { return m_rowMasks.data() + size_t(row) * m_wordsPerMask; }

    uint32_t m_maxObjects;
    uint32_t m_wordsPerMask;
    CGSize m_cellSize;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    std::vector<ObjectEntry> m_entries;
    uint32_t m_nextFree = 0;
    std::vector<uint32_t> m_columnMasks;
    std::vector<uint32_t> m_rowMasks;
    // Query scratch: the ORed row masks and the ORed column masks.
    std::vector<uint32_t> m_rowCandidates;
    std::vector<uint32_t> m_columnCandidates;
};
