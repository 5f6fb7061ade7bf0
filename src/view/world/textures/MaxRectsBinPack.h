#pragma once

// Maximal-rectangles bin packing, with caller ids on placed rectangles, removal,
// and the free list kept largest-area first so the largest free area is a
// constant-time read. Free rectangles of equal area keep the order they were
// made in (a stable sort), so a packing never depends on the sort's whims.

#include <cstdint>
#include <vector>

struct RBPRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t id = 0;
    bool rotated = false;
};

class MaxRectsBinPack {
public:
    enum FreeRectChoiceHeuristic {
        RectBestShortSideFit = 0,
        RectBestLongSideFit = 1,
        RectBestAreaFit = 2,
        RectBottomLeftRule = 3,
        RectContactPointRule = 4,
    };

    MaxRectsBinPack(int32_t width, int32_t height, bool allowRotations);

    // Placement: a returned height of 0 means it did not fit and nothing changed.
    RBPRect Insert(uint32_t id, int32_t width, int32_t height, FreeRectChoiceHeuristic method);
    // Gives back the first used rectangle with the rectangle's id; freed space is
    // not merged with its neighbours.
    void Remove(const RBPRect& rect);
    uint32_t LargestFreeArea() const;

    const std::vector<RBPRect>& usedRectangles() const { return m_usedRectangles; }
    const std::vector<RBPRect>& freeRectangles() const { return m_freeRectangles; }

private:
    RBPRect FindPositionForNewNodeBestShortSideFit(int32_t width, int32_t height) const;
    RBPRect FindPositionForNewNodeBestLongSideFit(int32_t width, int32_t height) const;
    RBPRect FindPositionForNewNodeBestAreaFit(int32_t width, int32_t height) const;
    RBPRect FindPositionForNewNodeBottomLeft(int32_t width, int32_t height) const;
    RBPRect FindPositionForNewNodeContactPoint(int32_t width, int32_t height) const;
    int32_t ContactPointScoreNode(int32_t x, int32_t y, int32_t width, int32_t height) const;
    bool SplitFreeNode(RBPRect freeNode, const RBPRect& usedNode);
    void PruneFreeList();

    int32_t m_binWidth;
    int32_t m_binHeight;
    bool m_allowRotations;
    std::vector<RBPRect> m_usedRectangles;
    std::vector<RBPRect> m_freeRectangles;
};

bool IsContainedIn(const RBPRect& a, const RBPRect& b);
