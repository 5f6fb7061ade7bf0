#pragma once

// Plain geometry records in points: a point, a size and a rectangle (origin at the
// top left, as the view system lays things out). 32-bit floats, the width the
// engine and the views compute in.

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

struct Rect {
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;

    static constexpr Rect make(float x, float y, float width, float height) { return { { x, y }, { width, height } }; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
};

} // namespace platform
