#pragma once

// The part of a window's frame that must be drawn again for the next picture, gathered
// before the frame is drawn: boxes in the window framebuffer's pixels (GL's, from the
// bottom left), or the whole frame. A node that compares what it draws with what it drew
// adds the boxes of its changes; what nothing can place (a change noted by a setter, a
// view changed over the scene) makes the whole frame.
//
// Also how a node's space lies on that framebuffer, as GL drew it (projection, model view
// and viewport): what a batch of nodes draws is placed through it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CCFrameDamage {
public:
    // Which collection this is: one a frame shown, counted by the scene. A node not
    // collected in the round before has no record of the picture shown.
    uint64_t round = 0;

    void addWhole() { m_whole = true; }
    void addBox(float x0, float y0, float x1, float y1)
    {
        if (!(x1 > x0) || !(y1 > y0))
            return;
        m_boxes.push_back({ x0, y0, x1, y1 });
    }
    bool whole() const { return m_whole; }
    // The box around every box added; false when none was.
    bool bounds(float& x0, float& y0, float& x1, float& y1) const
    {
        if (m_boxes.empty())
            return false;
        x0 = m_boxes[0].x0, y0 = m_boxes[0].y0, x1 = m_boxes[0].x1, y1 = m_boxes[0].y1;
        for (const Box& box : m_boxes) {
            x0 = std::min(x0, box.x0), y0 = std::min(y0, box.y0);
            x1 = std::max(x1, box.x1), y1 = std::max(y1, box.y1);
        }
        return true;
    }
    // Nothing to draw again.
    bool empty() const { return !m_whole && m_boxes.empty(); }
    // The pixels to draw again inside a framebuffer of `width` x `height`: the boxes rounded
    // out, with `margin` pixels more on each side (filtering reaches a little past a
    // polygon), overlapping ones joined, and then the nearest joined until `maxParts` are
    // left. Things moving apart (pets walking across the town) stay apart: a frame draws a
    // few small parts rather than the box around them all. Whole when the frame is; none
    // when nothing to draw is inside the framebuffer.
    struct Pixels {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Pixels> parts(int32_t width, int32_t height, int32_t margin, size_t maxParts) const
    {
        if (m_whole)
            return { { 0, 0, width, height } };
        auto clampTo = [](double value, int32_t high) { return int32_t(std::clamp(value, 0.0, double(high))); };
        struct Part {
            int32_t x0, y0, x1, y1;
            int64_t area() const { return int64_t(x1 - x0) * (y1 - y0); }
            Part joined(const Part& o) const
            {
                return { std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1) };
            }
            bool touches(const Part& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
        };
        std::vector<Part> joined;
        joined.reserve(m_boxes.size());
        for (const Box& box : m_boxes) {
            Part part { clampTo(double(box.x0) - margin - 1, width), clampTo(double(box.y0) - margin - 1, height),
                clampTo(double(box.x1) + margin + 1, width), clampTo(double(box.y1) + margin + 1, height) };
            if (part.x1 <= part.x0 || part.y1 <= part.y0)
                continue;
            // Joined with every part it touches, until it touches none.
            for (size_t i = 0; i < joined.size();) {
                if (joined[i].touches(part)) {
                    part = part.joined(joined[i]);
                    joined[i] = joined.back();
                    joined.pop_back();
                    i = 0;
                    continue;
                }
                ++i;
            }
            joined.push_back(part);
        }
        // The two parts whose joining adds the fewest pixels, until few enough are left.
        while (joined.size() > std::max<size_t>(maxParts, 1)) {
            size_t bestA = 0, bestB = 1;
            int64_t bestCost = INT64_MAX;
            for (size_t a = 0; a < joined.size(); ++a) {
                for (size_t b = a + 1; b < joined.size(); ++b) {
                    const int64_t cost = joined[a].joined(joined[b]).area() - joined[a].area() - joined[b].area();
                    if (cost < bestCost)
                        bestCost = cost, bestA = a, bestB = b;
                }
            }
            Part part = joined[bestA].joined(joined[bestB]);
            joined[bestB] = joined.back();
            joined.pop_back();
            joined[bestA] = part;
            // What the joined part now covers joins it too.
            for (size_t i = 0; i < joined.size();) {
                if (i != bestA && joined[i].touches(joined[bestA])) {
                    joined[bestA] = joined[bestA].joined(joined[i]);
                    joined[i] = joined.back();
                    joined.pop_back();
                    if (bestA == joined.size())
                        bestA = i;
                    i = 0;
                    continue;
                }
                ++i;
            }
        }
        std::vector<Pixels> pixels;
        pixels.reserve(joined.size());
        for (const Part& part : joined)
            pixels.push_back({ part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0 });
        return pixels;
    }

private:
    struct Box {
        float x0, y0, x1, y1;
    };
    bool m_whole = false;
    std::vector<Box> m_boxes;
};

// Where a node's space (x, y) lands in framebuffer pixels, read from GL while it draws;
// only for an upright-or-turned 2D projection (no perspective).
struct CCFramebufferPlacement {
    bool valid = false;
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0; // x' = a x + c y + tx, y' = b x + d y + ty
    bool operator==(const CCFramebufferPlacement&) const = default;

    // Of the GL state now: its projection, model view and viewport.
    static CCFramebufferPlacement current();
    // Adds the framebuffer box of the node-space box to `damage`.
    void addBox(CCFrameDamage& damage, float x0, float y0, float x1, float y1) const;
};
