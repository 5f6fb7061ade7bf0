#pragma once

// Plain geometry records every library shares: a point, a size, a rectangle and an
// affine transform, in 32-bit floats, the width the engine and the views compute
// in. Which way y grows is the user's: the view system lays out from the top left,
// the GL scene from the bottom left; nothing here depends on it. The names the
// game's code calls (CGPoint, CGRectMake, ...) are in CGGeometry.h.

namespace platform {

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    bool operator==(const Size&) const = default;
};

// The size may be negative: the edges are then read from both ends.
struct Rect {
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;

    static constexpr Rect make(float x, float y, float width, float height) { return { { x, y }, { width, height } }; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    float minX() const;
    float maxX() const;
    float minY() const;
    float maxY() const;
    // Half-open: a point on the left or bottom edge is inside, on the right or top
    // edge outside, so rectangles laid edge to edge never share a point.
    bool containsPoint(Point p) const;
    bool intersects(const Rect& other) const;
    // The smallest rectangle of whole-number edges holding this one (edges read from
    // both ends, so the size comes back positive).
    Rect integral() const;
};

// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;
    bool operator==(const AffineTransform&) const = default;

    static AffineTransform translation(float tx, float ty);
    static AffineTransform scale(float sx, float sy);
    // Counter-clockwise by `angle` radians.
    static AffineTransform rotation(float angle);
    // This transform applied first, then `then`.
    AffineTransform concat(const AffineTransform& then) const;
    // A singular transform comes back unchanged (there is no inverse to give).
    AffineTransform inverted() const;
    bool isIdentity() const { return *this == AffineTransform {}; }
    Point apply(Point p) const;
    Size apply(Size s) const;
    // The smallest upright rectangle holding the four mapped corners.
    Rect apply(const Rect& r) const;
};

} // namespace platform
