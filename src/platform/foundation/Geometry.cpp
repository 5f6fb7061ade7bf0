/*
 * Computes rectangle edges and applies, joins and inverts affine transforms. The rectangle tests,
 * integral() and the mapping of a rectangle all start from the four edge methods, which put the
 * edges in order, so a negative size needs no care elsewhere.
 */
#include "platform/foundation/Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

float Rect::minX() const
{
    // With origin.x 10 and width -4 the edges are 6 and 10, whichever end the origin is at.
    return std::min(origin.x, origin.x + size.width);
}

float Rect::maxX() const
{
    return std::max(origin.x, origin.x + size.width);
}

float Rect::minY() const
{
    return std::min(origin.y, origin.y + size.height);
}

float Rect::maxY() const
{
    return std::max(origin.y, origin.y + size.height);
}

bool Rect::containsPoint(Point p) const
{
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::intersects(const Rect& other) const
{
    // Strict comparisons: rectangles that only touch do not intersect, yet one of zero width
    // strictly inside another does.
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
}

Rect Rect::integral() const
{
    float left = std::floor(minX()), bottom = std::floor(minY());
    // Edges 1.2 and 3.5 become 1 and 4, so the width is 3; rounding the width itself could miss
    // the far edge.
    return make(left, bottom, std::ceil(maxX()) - left, std::ceil(maxY()) - bottom);
}

AffineTransform AffineTransform::translation(float tx, float ty)
{
    return { 1, 0, 0, 1, tx, ty };
}

AffineTransform AffineTransform::scale(float sx, float sy)
{
    return { sx, 0, 0, sy, 0, 0 };
}

AffineTransform AffineTransform::rotation(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    return { c, s, -s, c, 0, 0 };
}

AffineTransform AffineTransform::concat(const AffineTransform& t2) const
{
    const AffineTransform& t1 = *this;
    // Order matters: scaling by 2 and then moving by 10 takes x = 1 to 12, the reverse takes it to
    // 22.
    return { t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty };
}

AffineTransform AffineTransform::inverted() const
{
    float det = a * d - b * c;
    if (det == 0)
        return *this;
    float k = 1 / det;
    // For a scale of 2 with tx 10, det is 4 and the inverse has a = 0.5 and tx = -5, which takes
    // 12 back to 1.
    return { k * d, -k * b, -k * c, k * a, k * (c * ty - d * tx), k * (b * tx - a * ty) };
}

Point AffineTransform::apply(Point p) const
{
    return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty };
}

Size AffineTransform::apply(Size s) const
{
    // A size is a difference between points, so the translation is left out.
    return { a * s.width + c * s.height, b * s.width + d * s.height };
}

Rect AffineTransform::apply(const Rect& r) const
{
    float left = r.minX(), right = r.maxX();
    float bottom = r.minY(), top = r.maxY();
    const Point corners[4] = { apply(Point { left, bottom }), apply(Point { right, bottom }),
        apply(Point { left, top }), apply(Point { right, top }) };
    // Starting from a corner rather than zero keeps the origin out of the result.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect::make(minX, minY, maxX - minX, maxY - minY);
}

} // namespace platform
