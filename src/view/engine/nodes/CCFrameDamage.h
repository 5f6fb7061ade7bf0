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
#include <cstdint>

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
        if (m_empty) {
            m_x0 = x0, m_y0 = y0, m_x1 = x1, m_y1 = y1;
            m_empty = false;
            return;
        }
        m_x0 = std::min(m_x0, x0), m_y0 = std::min(m_y0, y0);
        m_x1 = std::max(m_x1, x1), m_y1 = std::max(m_y1, y1);
    }
    bool whole() const { return m_whole; }
    // Nothing to draw again.
    bool empty() const { return !m_whole && m_empty; }
    // The pixels to draw again inside a framebuffer of `width` x `height`: the boxes' bounds
    // rounded out, with `margin` pixels more on each side (filtering reaches a little past
    // a polygon). Whole when the frame is.
    struct Pixels {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    Pixels pixels(int32_t width, int32_t height, int32_t margin) const
    {
        if (m_whole || m_empty)
            return { 0, 0, m_whole ? width : 0, m_whole ? height : 0 };
        auto clampTo = [](double value, int32_t high) { return int32_t(std::clamp(value, 0.0, double(high))); };
        const int32_t x0 = clampTo(double(m_x0) - margin - 1, width), x1 = clampTo(double(m_x1) + margin + 1, width);
        const int32_t y0 = clampTo(double(m_y0) - margin - 1, height), y1 = clampTo(double(m_y1) + margin + 1, height);
        return { x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0) };
    }

private:
    bool m_whole = false;
    bool m_empty = true;
    float m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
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
