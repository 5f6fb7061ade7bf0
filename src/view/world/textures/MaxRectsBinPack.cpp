/*
 * Tracks a bin as two lists: placed rectangles, and free rectangles that may overlap one another.
 * Insert scores the free list with the chosen heuristic, puts the node at the winning free
 * rectangle's x, y corner, and cuts each free rectangle the node overlaps into the strips left
 * around it. PruneFreeList then drops nested strips and sorts by area, which is what lets
 * LargestFreeArea read just the front entry. Remove hands an area back as one more free rectangle
 * and prunes again.
 */
#include "view/world/textures/MaxRectsBinPack.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Widened before multiplying, because 50000 x 50000 is 2,500,000,000 and would overflow int32_t.
int64_t rbpArea(const RBPRect& r)
{
    return int64_t(r.width) * r.height;
}

// Length shared by the intervals a1..a2 and b1..b2: 0..10 and 6..20 give min(10, 20) - max(0, 6) =
// 4. Intervals that only touch share 0.
int32_t rbpCommonIntervalLength(int32_t a1, int32_t a2, int32_t b1, int32_t b2)
{
    if (a2 < b1 || b2 < a1) {
        return 0;
    }
    return std::min(a2, b2) - std::max(a1, b1);
}

// Walks the free list trying each free rectangle as is, then turned, and keeps a
// candidate only when `score` says it is strictly better, so the first of equal
// candidates wins. `score(free, w, h, x, y)` returns a pair compared
// lexicographically, lower is better.
template <typename Score>
RBPRect rbpFindBest(
    const std::vector<RBPRect>& freeRects, int32_t width, int32_t height, bool allowRotations, Score score)
{
    // Stays at its default height of 0 when nothing fits, which is how Insert recognises a failed
    // search.
    RBPRect best;
    bool found = false;
    std::pair<int64_t, int64_t> bestScore { INT64_MAX, INT64_MAX };
    // The size is tried as given before it is turned, so on equal scores the unturned placement
    // wins. A turned result carries the swapped width and height, so its fields are the space
    // really taken in the bin.
    auto consider = [&](const RBPRect& free, int32_t w, int32_t h, bool rotated) {
        if (free.width < w || free.height < h) {
            return;
        }
        const std::pair<int64_t, int64_t> s = score(free, w, h);
        if (!found || s < bestScore) {
            found = true;
            bestScore = s;
            best = RBPRect { free.x, free.y, w, h, 0, rotated };
        }
    };
    for (const RBPRect& free : freeRects) {
        consider(free, width, height, false);
        if (allowRotations) {
            consider(free, height, width, true);
        }
    }
    return best;
}

} // namespace

// Shared edges count as inside, so two equal rectangles contain each other; PruneFreeList relies
// on this to drop duplicates.
bool IsContainedIn(const RBPRect& a, const RBPRect& b)
{
    return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

MaxRectsBinPack::MaxRectsBinPack(int32_t width, int32_t height, bool allowRotations)
    : m_binWidth(width)
    , m_binHeight(height)
    , m_allowRotations(allowRotations)
{
    m_freeRectangles.push_back(RBPRect { 0, 0, width, height, 0, false });
}

RBPRect MaxRectsBinPack::Insert(uint32_t id, int32_t width, int32_t height, FreeRectChoiceHeuristic method)
{
    RBPRect node;
    if (width <= 0 || height <= 0) {
        // An empty rectangle would be kept as used without taking space; refuse it.
        node.id = id;
        return node;
    }
    // A value outside the enum leaves node at height 0 and so ends as "did not fit".
    switch (method) {
    case RectBestShortSideFit:
        node = FindPositionForNewNodeBestShortSideFit(width, height);
        break;
    case RectBestLongSideFit:
        node = FindPositionForNewNodeBestLongSideFit(width, height);
        break;
    case RectBestAreaFit:
        node = FindPositionForNewNodeBestAreaFit(width, height);
        break;
    case RectBottomLeftRule:
        node = FindPositionForNewNodeBottomLeft(width, height);
        break;
    case RectContactPointRule:
        node = FindPositionForNewNodeContactPoint(width, height);
        break;
    }
    node.id = id;
    // Returning before the split keeps both lists untouched when nothing fits.
    if (node.height == 0) {
        return node;
    }
    // Only the free rectangles present before the split are tested; the pieces
    // a split appends go to the end and stay.
    size_t count = m_freeRectangles.size();
    for (size_t i = 0; i < count; ++i) {
        // The chosen free rectangle is not the only one to cut: free rectangles overlap, so the
        // node may cover part of several. Missing one would let a later Insert place something on
        // top of this node.
        if (SplitFreeNode(m_freeRectangles[i], node)) {
            m_freeRectangles.erase(m_freeRectangles.begin() + long(i));
            // At i == 0 this wraps, and the loop's ++i brings it back to 0, so the entry that
            // moved into the erased slot is tested next.
            --i;
            --count;
        }
    }
    // Strips cut from different free rectangles can lie inside one another, so pruning waits until
    // all splits are done.
    PruneFreeList();
    m_usedRectangles.push_back(node);
    return node;
}

void MaxRectsBinPack::Remove(const RBPRect& rect)
{
    // Only the id is matched, but the caller's rectangle is what goes into the free list, so it
    // must carry the position and size Insert returned. After placing and removing 30x20 at the
    // origin of an empty 100x100 bin, the free list holds 100x80, 70x100 and 30x20, and a 100x100
    // request no longer fits.
    auto it = std::find_if(
        m_usedRectangles.begin(), m_usedRectangles.end(), [&](const RBPRect& used) { return used.id == rect.id; });
    if (it == m_usedRectangles.end()) {
        return;
    }
    m_usedRectangles.erase(it);
    m_freeRectangles.push_back(rect);
    PruneFreeList();
}

uint32_t MaxRectsBinPack::LargestFreeArea() const
{
    // The front is the largest because the constructor starts with one entry and each later change
    // to the list ends in PruneFreeList.
    return m_freeRectangles.empty() ? 0 : uint32_t(rbpArea(m_freeRectangles.front()));
}

RBPRect MaxRectsBinPack::FindPositionForNewNodeBestShortSideFit(int32_t width, int32_t height) const
{
    return rbpFindBest(
        m_freeRectangles, width, height, m_allowRotations, [](const RBPRect& free, int32_t w, int32_t h) {
            // Placing 30x20 in a free 50x25 leaves 20 across and 5 down, scoring (5, 20): the
            // tighter side decides and the looser one breaks ties.
            const int32_t leftoverH = std::abs(free.width - w);
            const int32_t leftoverV = std::abs(free.height - h);
            return std::pair<int64_t, int64_t>(std::min(leftoverH, leftoverV), std::max(leftoverH, leftoverV));
        });
}

RBPRect MaxRectsBinPack::FindPositionForNewNodeBestLongSideFit(int32_t width, int32_t height) const
{
    return rbpFindBest(
        m_freeRectangles, width, height, m_allowRotations, [](const RBPRect& free, int32_t w, int32_t h) {
            // The same leftovers in the other order: 30x20 in 50x25 scores (20, 5), so the looser
            // side decides.
            const int32_t leftoverH = std::abs(free.width - w);
            const int32_t leftoverV = std::abs(free.height - h);
            return std::pair<int64_t, int64_t>(std::max(leftoverH, leftoverV), std::min(leftoverH, leftoverV));
        });
}

RBPRect MaxRectsBinPack::FindPositionForNewNodeBestAreaFit(int32_t width, int32_t height) const
{
    return rbpFindBest(
        m_freeRectangles, width, height, m_allowRotations, [](const RBPRect& free, int32_t w, int32_t h) {
            // Wasted area comes first: 30x20 in 50x25 scores 1250 - 600 = 650, with the smaller
            // leftover, 5, breaking ties.
            const int32_t leftoverH = std::abs(free.width - w);
            const int32_t leftoverV = std::abs(free.height - h);
            return std::pair<int64_t, int64_t>(rbpArea(free) - int64_t(w) * h, std::min(leftoverH, leftoverV));
        });
}

RBPRect MaxRectsBinPack::FindPositionForNewNodeBottomLeft(int32_t width, int32_t height) const
{
    return rbpFindBest(m_freeRectangles, width, height, m_allowRotations, [](const RBPRect& free, int32_t, int32_t h) {
        // Ranks by the edge at y + h, then by smaller x. In a free rectangle at y = 10, 30x20
        // reaches 30 as is and 40 turned, so it stays unturned.
        return std::pair<int64_t, int64_t>(int64_t(free.y) + h, free.x);
    });
}

RBPRect MaxRectsBinPack::FindPositionForNewNodeContactPoint(int32_t width, int32_t height) const
{
    // Higher contact is better: negate it so the shared search can prefer lower.
    return rbpFindBest(
        m_freeRectangles, width, height, m_allowRotations, [this](const RBPRect& free, int32_t w, int32_t h) {
            return std::pair<int64_t, int64_t>(-int64_t(ContactPointScoreNode(free.x, free.y, w, h)), 0);
        });
}

// Adds up the edge length that would touch the bin's border or placed rectangles. In an empty,
// larger bin a 10x20 at the origin scores 20 for its side at x = 0 plus 10 for its side at y = 0,
// so 30.
int32_t MaxRectsBinPack::ContactPointScoreNode(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    int32_t score = 0;
    if (x == 0 || x + width == m_binWidth) {
        score += height;
    }
    if (y == 0 || y + height == m_binHeight) {
        score += width;
    }
    for (const RBPRect& used : m_usedRectangles) {
        if (used.x == x + width || used.x + used.width == x) {
            score += rbpCommonIntervalLength(used.y, used.y + used.height, y, y + height);
        }
        if (used.y == y + height || used.y + used.height == y) {
            score += rbpCommonIntervalLength(used.x, used.x + used.width, x, x + width);
        }
    }
    return score;
}

// freeNode is taken by value because the push_back calls below may reallocate the vector it came
// from. False means no overlap, so Insert keeps the entry; true means the strips were appended and
// Insert must erase the original.
bool MaxRectsBinPack::SplitFreeNode(RBPRect freeNode, const RBPRect& usedNode)
{
    // Rectangles that merely share an edge do not overlap and need no cut.
    if (usedNode.x >= freeNode.x + freeNode.width || usedNode.x + usedNode.width <= freeNode.x
        || usedNode.y >= freeNode.y + freeNode.height || usedNode.y + usedNode.height <= freeNode.y) {
        return false;
    }
    if (usedNode.x < freeNode.x + freeNode.width && usedNode.x + usedNode.width > freeNode.x) {
        // Each strip keeps the free rectangle's full extent along the other axis, so strips
        // overlap at the corners. A 30x20 node at the origin of a free 100x100 gives 100x80 at y =
        // 20 and 70x100 at x = 30; sides with no room left give no strip.
        if (usedNode.y > freeNode.y && usedNode.y < freeNode.y + freeNode.height) {
            RBPRect above = freeNode;
            above.height = usedNode.y - freeNode.y;
            m_freeRectangles.push_back(above);
        }
        if (usedNode.y + usedNode.height < freeNode.y + freeNode.height) {
            RBPRect below = freeNode;
            below.y = usedNode.y + usedNode.height;
            below.height = freeNode.y + freeNode.height - (usedNode.y + usedNode.height);
            m_freeRectangles.push_back(below);
        }
    }
    if (usedNode.y < freeNode.y + freeNode.height && usedNode.y + usedNode.height > freeNode.y) {
        if (usedNode.x > freeNode.x && usedNode.x < freeNode.x + freeNode.width) {
            RBPRect left = freeNode;
            left.width = usedNode.x - freeNode.x;
            m_freeRectangles.push_back(left);
        }
        if (usedNode.x + usedNode.width < freeNode.x + freeNode.width) {
            RBPRect right = freeNode;
            right.x = usedNode.x + usedNode.width;
            right.width = freeNode.x + freeNode.width - (usedNode.x + usedNode.width);
            m_freeRectangles.push_back(right);
        }
    }
    return true;
}

void MaxRectsBinPack::PruneFreeList()
{
    for (size_t i = 0; i < m_freeRectangles.size(); ++i) {
        for (size_t j = i + 1; j < m_freeRectangles.size();) {
            // Testing i inside j first means that of two equal rectangles the earlier one is
            // dropped. The break is needed because position i now holds another rectangle, which
            // must be compared from the start.
            if (IsContainedIn(m_freeRectangles[i], m_freeRectangles[j])) {
                m_freeRectangles.erase(m_freeRectangles.begin() + long(i));
                --i;
                break;
            }
            if (IsContainedIn(m_freeRectangles[j], m_freeRectangles[i])) {
                m_freeRectangles.erase(m_freeRectangles.begin() + long(j));
                continue; // test the rectangle that moved into position j
            }
            ++j;
        }
    }
    std::stable_sort(m_freeRectangles.begin(), m_freeRectangles.end(),
        [](const RBPRect& a, const RBPRect& b) { return rbpArea(a) > rbpArea(b); });
}
