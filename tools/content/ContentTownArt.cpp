#include "ContentTownArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace content {

namespace {

struct P {
    float x = 0;
    float y = 0;
};

using RGBA = std::array<uint8_t, 4>;

constexpr RGBA rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return { r, g, b, a };
}

RGBA shade(RGBA c, float factor)
{
    for (size_t i = 0; i < 3; ++i)
        c[i] = uint8_t(std::clamp(float(c[i]) * factor, 0.0f, 255.0f));
    return c;
}

RGBA mix(RGBA a, RGBA b, float t)
{
    RGBA out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = uint8_t(std::lround(float(a[i]) * (1 - t) + float(b[i]) * t));
    return out;
}

// Drawing into one frame's rectangle of the texture; coordinates are the frame's own
// pixels, y down. Colours are laid over what is there.
class Canvas {
public:
    Canvas(std::vector<uint8_t>& rgba, uint32_t textureWidth, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
        : m_rgba(rgba)
        , m_stride(textureWidth)
        , m_x(x)
        , m_y(y)
        , m_w(width)
        , m_h(height)
    {
    }
    float width() const { return float(m_w); }
    float height() const { return float(m_h); }

    void blend(int32_t c, int32_t r, RGBA colour)
    {
        if (c < 0 || r < 0 || uint32_t(c) >= m_w || uint32_t(r) >= m_h || colour[3] == 0)
            return;
        uint8_t* p = &m_rgba[(size_t(m_y + uint32_t(r)) * m_stride + m_x + uint32_t(c)) * 4];
        const float a = float(colour[3]) / 255, keep = 1 - a;
        for (size_t i = 0; i < 3; ++i)
            p[i] = uint8_t(std::lround(float(colour[i]) * a + float(p[i]) * keep));
        p[3] = uint8_t(std::lround(255 * a + float(p[3]) * keep));
    }

    void polygon(const std::vector<P>& points, RGBA colour)
    {
        polygonShaded(points, [colour](float, float) { return colour; });
    }

    // Fills the polygon (even-odd), asking the colour of every pixel.
    void polygonShaded(const std::vector<P>& points, const std::function<RGBA(float, float)>& colourAt)
    {
        if (points.size() < 3)
            return;
        float minY = points[0].y, maxY = points[0].y;
        for (const P& p : points) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int32_t r0 = std::max(0, int32_t(std::floor(minY))),
                      r1 = std::min(int32_t(m_h) - 1, int32_t(std::ceil(maxY)));
        std::vector<float> xs;
        for (int32_t r = r0; r <= r1; ++r) {
            const float y = float(r) + 0.5f;
            xs.clear();
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const P& a = points[i];
                const P& b = points[j];
                if ((a.y > y) != (b.y > y))
                    xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                const int32_t c0 = std::max(0, int32_t(std::lround(xs[k])));
                const int32_t c1 = std::min(int32_t(m_w) - 1, int32_t(std::lround(xs[k + 1])) - 1);
                for (int32_t c = c0; c <= c1; ++c)
                    blend(c, r, colourAt(float(c) + 0.5f, y));
            }
        }
    }

    void ellipse(P centre, float rx, float ry, RGBA colour)
    {
        std::vector<P> points;
        for (int i = 0; i < 48; ++i) {
            const float t = float(i) / 48 * 6.2831853f;
            points.push_back({ centre.x + rx * std::cos(t), centre.y + ry * std::sin(t) });
        }
        polygon(points, colour);
    }

    void rect(float x, float y, float w, float h, RGBA colour)
    {
        polygon({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } }, colour);
    }

    // A band of the given width from a to b.
    void line(P a, P b, float width, RGBA colour)
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::max(1e-3f, std::sqrt(dx * dx + dy * dy));
        const float nx = -dy / length * width / 2, ny = dx / length * width / 2;
        polygon(
            { { a.x + nx, a.y + ny }, { b.x + nx, b.y + ny }, { b.x - nx, b.y - ny }, { a.x - nx, a.y - ny } }, colour);
    }

private:
    std::vector<uint8_t>& m_rgba;
    uint32_t m_stride;
    uint32_t m_x, m_y, m_w, m_h;
};

// ---- Isometric geometry --------------------------------------------------------------------

// Half a cell: 50 x 25 pixels in the HD textures.
constexpr float kHalfW = 50, kHalfH = 25;

// The footprint of w x h cells whose origin cell is centred on the frame's middle,
// shrunk towards its own centre by `inset` (1: the whole footprint).
struct Footprint {
    P top, right, bottom, left;

    P centre() const { return { (top.x + bottom.x) / 2, (top.y + bottom.y) / 2 }; }
    static Footprint of(const Canvas& canvas, float w, float h, float inset = 1)
    {
        const P o { canvas.width() / 2, canvas.height() / 2 };
        // Image y grows downwards.
        Footprint f { { o.x, o.y - kHalfH }, { o.x + kHalfW * w, o.y - kHalfH + kHalfH * w },
            { o.x + kHalfW * (w - h), o.y - kHalfH + kHalfH * (w + h) },
            { o.x - kHalfW * h, o.y - kHalfH + kHalfH * h } };
        const P c = f.centre();
        for (P* p : { &f.top, &f.right, &f.bottom, &f.left }) {
            p->x = c.x + (p->x - c.x) * inset;
            p->y = c.y + (p->y - c.y) * inset;
        }
        return f;
    }
    Footprint raised(float by) const
    {
        return { { top.x, top.y - by }, { right.x, right.y - by }, { bottom.x, bottom.y - by },
            { left.x, left.y - by } };
    }
    std::vector<P> points() const { return { top, right, bottom, left }; }
};

P lerp(P a, P b, float t)
{
    return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t };
}

// A point on a wall from `a` to `b` (along the ground), `u` along it and `v` pixels up.
P onWall(P a, P b, float u, float v)
{
    P p = lerp(a, b, u);
    p.y -= v;
    return p;
}

// A window or door: the part of the wall from u0 to u1 along and v0 to v1 up.
void wallPatch(Canvas& c, P a, P b, float u0, float u1, float v0, float v1, RGBA colour)
{
    c.polygon({ onWall(a, b, u0, v0), onWall(a, b, u1, v0), onWall(a, b, u1, v1), onWall(a, b, u0, v1) }, colour);
}

void groundShadow(Canvas& c, const Footprint& f)
{
    Footprint s = f;
    for (P* p : { &s.right, &s.bottom }) {
        p->x += 8;
        p->y += 4;
    }
    c.polygon(s.points(), rgb(30, 60, 20, 70));
}

struct HouseLook {
    RGBA wall;
    RGBA roof;
    RGBA trim = rgb(250, 245, 230);
    float wallHeight = 60;
    float roofHeight = 55;
    bool flatRoof = false;
    RGBA awning = rgb(0, 0, 0, 0);
    RGBA awningStripe = rgb(250, 250, 250);
    bool chimney = false;
    int windows = 2;
};

// A box on the footprint with a hipped (or flat) roof, a door on the right wall and
// windows on both walls.
void house(Canvas& c, const Footprint& f, const HouseLook& look)
{
    groundShadow(c, f);
    const float h = look.wallHeight;
    // Walls: the left one in light, the right one in shade.
    c.polygon(
        { f.left, f.bottom, onWall(f.left, f.bottom, 1, h), onWall(f.left, f.bottom, 0, h) }, shade(look.wall, 1.05f));
    c.polygon({ f.bottom, f.right, onWall(f.bottom, f.right, 1, h), onWall(f.bottom, f.right, 0, h) },
        shade(look.wall, 0.78f));
    // Corner trim.
    c.line(f.bottom, onWall(f.left, f.bottom, 1, h), 3, look.trim);
    // Windows on the left wall, the door and windows on the right.
    const RGBA glass = rgb(120, 180, 230);
    for (int i = 0; i < look.windows; ++i) {
        const float u = (float(i) + 0.5f) / float(look.windows);
        wallPatch(c, f.left, f.bottom, u - 0.13f, u + 0.13f, h * 0.45f, h * 0.8f, look.trim);
        wallPatch(c, f.left, f.bottom, u - 0.1f, u + 0.1f, h * 0.5f, h * 0.75f, glass);
    }
    wallPatch(c, f.bottom, f.right, 0.2f, 0.42f, 0, h * 0.62f, look.trim);
    wallPatch(c, f.bottom, f.right, 0.23f, 0.39f, 0, h * 0.57f, rgb(120, 70, 40));
    wallPatch(c, f.bottom, f.right, 0.58f, 0.82f, h * 0.45f, h * 0.8f, look.trim);
    wallPatch(c, f.bottom, f.right, 0.61f, 0.79f, h * 0.5f, h * 0.75f, shade(glass, 0.85f));
    if (look.awning[3]) {
        // A striped awning over the right wall's front.
        for (int i = 0; i < 6; ++i) {
            const float u0 = 0.1f + 0.8f * float(i) / 6, u1 = 0.1f + 0.8f * float(i + 1) / 6;
            const RGBA colour = i % 2 ? look.awningStripe : look.awning;
            c.polygon(
                { onWall(f.bottom, f.right, u0, h * 0.95f), onWall(f.bottom, f.right, u1, h * 0.95f),
                    { onWall(f.bottom, f.right, u1, h * 0.72f).x + 6, onWall(f.bottom, f.right, u1, h * 0.72f).y + 6 },
                    { onWall(f.bottom, f.right, u0, h * 0.72f).x + 6,
                        onWall(f.bottom, f.right, u0, h * 0.72f).y + 6 } },
                colour);
        }
    }
    // Roof over an overhanging footprint.
    Footprint eaves = f.raised(h);
    const P mid = eaves.centre();
    for (P* p : { &eaves.top, &eaves.right, &eaves.bottom, &eaves.left }) {
        p->x = mid.x + (p->x - mid.x) * 1.12f;
        p->y = mid.y + (p->y - mid.y) * 1.12f;
    }
    if (look.flatRoof) {
        c.polygon(eaves.points(), shade(look.roof, 0.95f));
        Footprint inner = eaves;
        for (P* p : { &inner.top, &inner.right, &inner.bottom, &inner.left }) {
            p->x = mid.x + (p->x - mid.x) * 0.85f;
            p->y = mid.y + (p->y - mid.y) * 0.85f;
        }
        c.polygon(inner.points(), shade(look.roof, 1.1f));
        return;
    }
    // A ridge along the longer side, hipped at its ends.
    const float lengthX = std::hypot(eaves.right.x - eaves.top.x, eaves.right.y - eaves.top.y);
    const float lengthY = std::hypot(eaves.left.x - eaves.top.x, eaves.left.y - eaves.top.y);
    P r0, r1;
    if (lengthX >= lengthY) {
        r0 = lerp(lerp(eaves.top, eaves.left, 0.5f), lerp(eaves.right, eaves.bottom, 0.5f), 0.25f);
        r1 = lerp(lerp(eaves.top, eaves.left, 0.5f), lerp(eaves.right, eaves.bottom, 0.5f), 0.75f);
    } else {
        r0 = lerp(lerp(eaves.top, eaves.right, 0.5f), lerp(eaves.left, eaves.bottom, 0.5f), 0.25f);
        r1 = lerp(lerp(eaves.top, eaves.right, 0.5f), lerp(eaves.left, eaves.bottom, 0.5f), 0.75f);
    }
    r0.y -= look.roofHeight;
    r1.y -= look.roofHeight;
    const RGBA dark = shade(look.roof, 0.7f), light = look.roof, mid1 = shade(look.roof, 0.85f);
    if (lengthX >= lengthY) {
        c.polygon({ eaves.top, eaves.right, r1, r0 }, dark);
        c.polygon({ eaves.top, r0, eaves.left }, mid1);
        c.polygon({ eaves.left, eaves.bottom, r1, r0 }, light);
        c.polygon({ eaves.bottom, eaves.right, r1 }, dark);
    } else {
        c.polygon({ eaves.top, eaves.left, r1, r0 }, mid1);
        c.polygon({ eaves.top, r0, eaves.right }, dark);
        c.polygon({ eaves.right, eaves.bottom, r1, r0 }, shade(look.roof, 0.8f));
        c.polygon({ eaves.bottom, eaves.left, r1 }, light);
    }
    c.line(r0, r1, 3, shade(look.roof, 0.55f));
    if (look.chimney) {
        const P base = lerp(r0, eaves.right, 0.45f);
        c.rect(base.x - 7, base.y - 26, 14, 26, rgb(150, 90, 70));
        c.rect(base.x - 9, base.y - 30, 18, 6, rgb(120, 70, 55));
    }
}

void tree(Canvas& c, P foot, float scale)
{
    c.ellipse({ foot.x + 6 * scale, foot.y + 2 * scale }, 26 * scale, 10 * scale, rgb(30, 60, 20, 80));
    c.rect(foot.x - 5 * scale, foot.y - 34 * scale, 10 * scale, 34 * scale, rgb(120, 80, 45));
    const RGBA leaf = rgb(60, 140, 60);
    c.ellipse({ foot.x, foot.y - 58 * scale }, 30 * scale, 26 * scale, shade(leaf, 0.8f));
    c.ellipse({ foot.x - 14 * scale, foot.y - 46 * scale }, 20 * scale, 17 * scale, shade(leaf, 0.9f));
    c.ellipse({ foot.x + 14 * scale, foot.y - 48 * scale }, 20 * scale, 17 * scale, shade(leaf, 0.75f));
    c.ellipse({ foot.x - 6 * scale, foot.y - 68 * scale }, 16 * scale, 13 * scale, shade(leaf, 1.15f));
}

// ---- The pictures --------------------------------------------------------------------------

void drawRoad(Canvas& c, uint32_t mask)
{
    const P centre { c.width() / 2, c.height() / 2 };
    // Half a cell along the grid's axes, in the frame's pixels (y down).
    const P alongX { kHalfW / 2, kHalfH / 2 }, alongY { -kHalfW / 2, kHalfH / 2 };
    // A lone road and a dead end run straight along their axis.
    if (mask == 0 || mask == 1 || mask == 4 || mask == 5)
        mask = 5;
    else if (mask == 2 || mask == 8 || mask == 10)
        mask = 10;
    // Bits 0 to 3: towards x - 1, y + 1, x + 1, y - 1.
    const P ends[4] = { { -alongX.x, -alongX.y }, alongY, alongX, { -alongY.x, -alongY.y } };
    const RGBA edge = rgb(150, 112, 70), dirt = rgb(205, 170, 115);
    for (int pass = 0; pass < 2; ++pass) {
        const float half = pass == 0 ? 0.7f : 0.54f;
        const RGBA colour = pass == 0 ? edge : dirt;
        auto at = [&](P along, P across, float a, float b) {
            return P { centre.x + along.x * a + across.x * b, centre.y + along.y * a + across.y * b };
        };
        // The middle of the cell, then a band to each joined side, a little past the edge so
        // that joined pieces meet.
        c.polygon({ at(alongX, alongY, -half, -half), at(alongX, alongY, half, -half), at(alongX, alongY, half, half),
                      at(alongX, alongY, -half, half) },
            colour);
        for (uint32_t i = 0; i < 4; ++i) {
            if (!(mask & (1u << i)))
                continue;
            const P along = ends[i];
            const P across = (i % 2 == 0) ? alongY : alongX;
            c.polygon({ at(along, across, 0, -half), at(along, across, 1.04f, -half), at(along, across, 1.04f, half),
                          at(along, across, 0, half) },
                colour);
        }
    }
    // A few pebbles.
    c.ellipse({ centre.x - 6, centre.y + 2 }, 2, 1.2f, rgb(170, 140, 95));
    c.ellipse({ centre.x + 8, centre.y - 3 }, 1.6f, 1, rgb(170, 140, 95));
}

// A white speech bubble with a picture drawn by `icon` around the bubble's middle.
void drawBubble(Canvas& c, const std::function<void(Canvas&, P)>& icon)
{
    const P m { c.width() / 2, c.height() / 2 - 3 };
    const float r = std::min(c.width(), c.height()) / 2 - 5;
    c.polygon({ { m.x - 5, m.y + r - 3 }, { m.x + 5, m.y + r - 3 }, { m.x - 8, m.y + r + 7 } }, rgb(90, 90, 100));
    c.ellipse(m, r + 2, r + 2, rgb(90, 90, 100));
    c.ellipse(m, r, r, rgb(255, 255, 255));
    icon(c, m);
}

void drawConstruction(Canvas& c, float w, float h)
{
    const Footprint f = Footprint::of(c, w, h, 0.92f);
    c.polygon(f.points(), rgb(170, 130, 85));
    const Footprint inner = Footprint::of(c, w, h, 0.7f);
    c.polygon(inner.points(), rgb(190, 150, 100));
    // Scaffolding: four poles and two rails, a pile of planks.
    const RGBA wood = rgb(205, 160, 90);
    const float height = 55 + 10 * (w + h);
    for (const P& p : { f.top, f.left, f.right, f.bottom })
        c.line(p, { p.x, p.y - height }, 5, shade(wood, 0.8f));
    for (float v : { height * 0.5f, height }) {
        c.line({ f.left.x, f.left.y - v }, { f.bottom.x, f.bottom.y - v }, 4, wood);
        c.line({ f.bottom.x, f.bottom.y - v }, { f.right.x, f.right.y - v }, 4, shade(wood, 0.85f));
    }
    const P pile = lerp(inner.left, inner.bottom, 0.5f);
    for (int i = 0; i < 4; ++i)
        c.line({ pile.x - 18, pile.y - 4 - float(i) * 5 }, { pile.x + 18, pile.y + 6 - float(i) * 5 }, 5,
            shade(wood, 1.0f - 0.06f * float(i)));
    // A striped barrier.
    const P a = lerp(f.left, f.bottom, 0.15f), b = lerp(f.bottom, f.right, 0.85f);
    for (int i = 0; i < 8; ++i) {
        const P s0 = lerp(a, f.bottom, float(i) / 8), s1 = lerp(a, f.bottom, float(i + 1) / 8);
        c.line({ s0.x, s0.y - 14 }, { s1.x, s1.y - 14 }, 5, i % 2 ? rgb(250, 250, 250) : rgb(230, 80, 50));
        const P t0 = lerp(f.bottom, b, float(i) / 8), t1 = lerp(f.bottom, b, float(i + 1) / 8);
        c.line({ t0.x, t0.y - 14 }, { t1.x, t1.y - 14 }, 5, i % 2 ? rgb(250, 250, 250) : rgb(230, 80, 50));
    }
}

// How high over the middle of its footprint the fountain's spout is, and the inset of the
// station's platform; the frame data hang the water and the train there.
constexpr float kFountainSpout = 64, kStationPlatformInset = 0.98f;

void drawFountain(Canvas& c)
{
    const Footprint f = Footprint::of(c, 2, 2, 0.9f);
    const P m = f.centre();
    c.ellipse({ m.x + 6, m.y + 6 }, 78, 38, rgb(30, 60, 20, 70));
    c.ellipse(m, 76, 38, rgb(170, 170, 180));
    c.ellipse({ m.x, m.y - 6 }, 76, 38, rgb(200, 200, 210));
    c.ellipse({ m.x, m.y - 6 }, 62, 30, rgb(80, 150, 220));
    c.ellipse({ m.x - 14, m.y - 12 }, 26, 10, rgb(140, 200, 245));
    c.rect(m.x - 6, m.y - 60, 12, 54, rgb(190, 190, 200));
    c.ellipse({ m.x, m.y - 60 }, 22, 9, rgb(200, 200, 210));
    c.ellipse({ m.x, m.y - kFountainSpout }, 16, 6, rgb(100, 170, 230));
    for (int i = 0; i < 5; ++i) {
        const float dx = float(i - 2) * 9;
        c.line({ m.x, m.y - 70 }, { m.x + dx * 1.6f, m.y - 40 + std::abs(dx) * 0.5f }, 3, rgb(200, 230, 255, 200));
    }
}

// The decorations that later levels open, each a small thing for a park.

// A box of `height` pixels on the footprint: its two front walls and its top.
void box(Canvas& c, const Footprint& f, float height, RGBA colour)
{
    c.polygon({ f.left, f.bottom, onWall(f.left, f.bottom, 1, height), onWall(f.left, f.bottom, 0, height) },
        shade(colour, 1.0f));
    c.polygon({ f.bottom, f.right, onWall(f.bottom, f.right, 1, height), onWall(f.bottom, f.right, 0, height) },
        shade(colour, 0.75f));
    c.polygon(f.raised(height).points(), shade(colour, 1.2f));
}

void drawFlowerbed(Canvas& c)
{
    const Footprint f = Footprint::of(c, 1, 1, 0.85f);
    groundShadow(c, f);
    box(c, f, 8, rgb(170, 150, 130));
    const Footprint soil = Footprint::of(c, 1, 1, 0.68f).raised(8);
    c.polygon(soil.points(), rgb(110, 75, 45));
    const RGBA blooms[] = { rgb(235, 70, 90), rgb(250, 210, 60), rgb(240, 140, 200), rgb(250, 250, 250) };
    int n = 0;
    for (float u = 0.2f; u < 0.9f; u += 0.3f)
        for (float v = 0.2f; v < 0.9f; v += 0.3f) {
            const P q = lerp(lerp(soil.top, soil.right, u), lerp(soil.left, soil.bottom, u), v);
            c.ellipse({ q.x, q.y - 3 }, 7, 4, rgb(60, 140, 60));
            c.ellipse({ q.x, q.y - 7 }, 5, 4, blooms[n++ % 4]);
        }
}

void drawBench(Canvas& c)
{
    const Footprint f = Footprint::of(c, 1, 1, 0.9f);
    const P a = lerp(f.left, f.centre(), 0.35f), b = lerp(f.bottom, f.centre(), 0.35f);
    const P back { 12, -6 }; // towards the footprint's back corner
    const RGBA wood = rgb(170, 110, 60), iron = rgb(60, 60, 70);
    c.ellipse(lerp(a, b, 0.5f), 40, 12, rgb(30, 60, 20, 70));
    for (P leg : { a, b, P { a.x + back.x, a.y + back.y }, P { b.x + back.x, b.y + back.y } })
        c.line(leg, { leg.x, leg.y - 16 }, 3, iron);
    const P s0 = onWall(a, b, 0, 16), s1 = onWall(a, b, 1, 16);
    const P t0 { s0.x + back.x, s0.y + back.y }, t1 { s1.x + back.x, s1.y + back.y };
    c.polygon({ t0, t1, { t1.x, t1.y - 22 }, { t0.x, t0.y - 22 } }, shade(wood, 0.8f));
    c.line({ t0.x, t0.y - 11 }, { t1.x, t1.y - 11 }, 2, shade(wood, 0.6f));
    c.polygon({ s0, s1, t1, t0 }, wood);
    c.polygon({ s0, s1, { s1.x, s1.y + 4 }, { s0.x, s0.y + 4 } }, shade(wood, 0.7f));
}

void drawLampPost(Canvas& c)
{
    // Standing a little in front of the cell's middle, like the tree, so its lantern stays
    // in the frame.
    const P m { c.width() / 2, c.height() / 2 + 14 };
    const RGBA iron = rgb(50, 55, 70);
    c.ellipse({ m.x + 4, m.y + 2 }, 16, 6, rgb(30, 60, 20, 80));
    c.ellipse(m, 10, 5, iron);
    c.rect(m.x - 3, m.y - 42, 6, 42, iron);
    c.ellipse({ m.x, m.y - 50 }, 16, 16, rgb(255, 240, 150, 90));
    c.rect(m.x - 7, m.y - 57, 14, 15, rgb(255, 225, 110));
    c.line({ m.x - 8, m.y - 42 }, { m.x + 8, m.y - 42 }, 3, iron);
    c.polygon({ { m.x - 10, m.y - 57 }, { m.x + 10, m.y - 57 }, { m.x, m.y - 64 } }, iron);
}

void drawHedge(Canvas& c)
{
    const Footprint f = Footprint::of(c, 1, 1, 0.85f);
    groundShadow(c, f);
    const RGBA leaf = rgb(50, 120, 50);
    box(c, f, 26, leaf);
    const Footprint top = f.raised(26);
    for (float u = 0.15f; u < 0.95f; u += 0.23f) {
        const P edge = lerp(top.left, top.bottom, u), side = lerp(top.bottom, top.right, u);
        c.ellipse({ edge.x, edge.y + 6 }, 6, 4, shade(leaf, 1.35f));
        c.ellipse({ side.x, side.y + 8 }, 6, 4, shade(leaf, 0.95f));
    }
}

void drawStatue(Canvas& c)
{
    const Footprint f = Footprint::of(c, 2, 2, 0.55f);
    groundShadow(c, Footprint::of(c, 2, 2, 0.7f));
    box(c, f, 30, rgb(175, 175, 185));
    const P m = f.raised(30).centre();
    const RGBA stone = rgb(205, 205, 215), dark = rgb(160, 160, 172);
    // A sitting bunny in stone.
    c.ellipse({ m.x, m.y - 22 }, 26, 24, dark);
    c.ellipse({ m.x - 2, m.y - 24 }, 24, 22, stone);
    c.ellipse({ m.x + 4, m.y - 56 }, 16, 14, stone);
    c.ellipse({ m.x - 2, m.y - 84 }, 5, 16, dark);
    c.ellipse({ m.x + 10, m.y - 84 }, 5, 16, stone);
    c.ellipse({ m.x + 10, m.y - 58 }, 3, 3, dark);
}

void drawPond(Canvas& c)
{
    const Footprint f = Footprint::of(c, 2, 2, 0.9f);
    const P m = f.centre();
    c.ellipse({ m.x + 4, m.y + 4 }, 84, 40, rgb(30, 60, 20, 70));
    c.ellipse(m, 82, 40, rgb(150, 140, 120));
    c.ellipse({ m.x, m.y - 2 }, 72, 34, rgb(60, 130, 200));
    c.ellipse({ m.x - 20, m.y - 10 }, 28, 9, rgb(130, 190, 240));
    for (P pad : { P { m.x + 24, m.y + 6 }, P { m.x - 30, m.y + 12 }, P { m.x + 6, m.y - 18 } }) {
        c.ellipse(pad, 10, 5, rgb(70, 160, 70));
        c.ellipse({ pad.x + 3, pad.y - 2 }, 3, 2, rgb(245, 150, 190));
    }
    for (int i = 0; i < 4; ++i) {
        const P reed = lerp(f.right, f.bottom, 0.15f + 0.08f * float(i));
        c.line({ reed.x - 20, reed.y - 6 }, { reed.x - 22 + float(i) * 2, reed.y - 40 }, 2, rgb(80, 130, 50));
    }
}

void drawGazebo(Canvas& c)
{
    const Footprint f = Footprint::of(c, 2, 2, 0.7f);
    groundShadow(c, f);
    box(c, f, 8, rgb(200, 185, 160));
    const Footprint floor = f.raised(8), eaves = f.raised(62);
    const RGBA post = rgb(250, 245, 235), roof = rgb(70, 130, 120);
    for (P corner : { floor.top, floor.left, floor.right })
        c.line(corner, { corner.x, corner.y - 54 }, 5, shade(post, 0.85f));
    const P apex { eaves.centre().x, eaves.centre().y - 46 };
    c.polygon({ eaves.left, eaves.top, apex }, shade(roof, 0.7f));
    c.polygon({ eaves.top, eaves.right, apex }, shade(roof, 0.6f));
    c.line(floor.bottom, { floor.bottom.x, floor.bottom.y - 54 }, 5, post);
    c.polygon({ eaves.left, eaves.bottom, apex }, shade(roof, 1.1f));
    c.polygon({ eaves.bottom, eaves.right, apex }, shade(roof, 0.85f));
    c.line(eaves.left, eaves.bottom, 3, post);
    c.line(eaves.bottom, eaves.right, 3, post);
}

void drawCheckinHole(Canvas& c)
{
    // A burrow in a mound of earth with a bunny's ears poking out and sparkles over it, so
    // it reads as the way out to places, not as a pit.
    const Footprint f = Footprint::of(c, 2, 2, 0.9f);
    const P m = f.centre();
    groundShadow(c, f);
    c.polygon(f.points(), rgb(120, 185, 95));
    c.ellipse({ m.x, m.y - 8 }, 64, 31, rgb(150, 105, 65));
    c.ellipse({ m.x, m.y - 12 }, 58, 27, rgb(185, 140, 90));
    c.ellipse({ m.x, m.y - 12 }, 42, 19, rgb(120, 80, 48));
    c.ellipse({ m.x, m.y - 10 }, 36, 15, rgb(95, 62, 38));
    c.ellipse({ m.x, m.y - 8 }, 26, 10, rgb(75, 48, 30));
    // The ears, white with pink insides, leaning a little apart.
    for (const float side : { -1.0f, 1.0f }) {
        const P ear { m.x + side * 9, m.y - 26 - (side > 0 ? 3.0f : 0.0f) };
        c.ellipse(ear, 6, 17, rgb(248, 246, 240));
        c.ellipse({ ear.x, ear.y + 1 }, 3, 12, rgb(240, 170, 180));
    }
    // Sparkles: small four-pointed stars.
    const RGBA spark = rgb(255, 236, 140);
    for (const P star : { P { m.x - 40, m.y - 40 }, P { m.x + 34, m.y - 48 }, P { m.x + 46, m.y - 22 } }) {
        c.line({ star.x - 6, star.y }, { star.x + 6, star.y }, 2, spark);
        c.line({ star.x, star.y - 6 }, { star.x, star.y + 6 }, 2, spark);
    }
    // A signpost with a map pin on its board.
    const P post = lerp(f.bottom, f.right, 0.6f);
    c.rect(post.x - 3, post.y - 70, 6, 70, rgb(120, 80, 45));
    c.polygon({ { post.x - 30, post.y - 84 }, { post.x + 26, post.y - 84 }, { post.x + 36, post.y - 74 },
                  { post.x + 26, post.y - 64 }, { post.x - 30, post.y - 64 } },
        rgb(240, 200, 80));
    c.polygon({ { post.x - 7, post.y - 76 }, { post.x + 7, post.y - 76 }, { post.x, post.y - 66 } }, rgb(220, 50, 50));
    c.ellipse({ post.x, post.y - 77 }, 7, 7, rgb(220, 50, 50));
    c.ellipse({ post.x, post.y - 77 }, 3, 3, rgb(255, 255, 255));
}

void drawCarrotStand(Canvas& c)
{
    const Footprint f = Footprint::of(c, 2, 2, 0.8f);
    HouseLook look;
    look.wall = rgb(200, 150, 90);
    look.roof = rgb(230, 110, 40);
    look.wallHeight = 38;
    look.roofHeight = 26;
    look.flatRoof = false;
    look.awning = rgb(240, 120, 40);
    look.windows = 1;
    house(c, f, look);
    // Crates of carrots in front.
    const P crate = lerp(f.left, f.bottom, 0.6f);
    c.rect(crate.x - 22, crate.y - 4, 44, 18, rgb(160, 110, 60));
    for (int i = 0; i < 5; ++i) {
        const float x = crate.x - 16 + float(i) * 8;
        c.polygon({ { x - 4, crate.y - 2 }, { x + 4, crate.y - 2 }, { x, crate.y + 12 } }, rgb(245, 130, 30));
        c.ellipse({ x, crate.y - 5 }, 3, 4, rgb(80, 170, 60));
    }
}

void drawExpansion(Canvas& c)
{
    // Wild land beyond the town, drawn opaque: meadow with bushes behind a fence.
    const Footprint f = Footprint::of(c, 10, 10, 1.0f);
    c.polygonShaded(f.points(), [&](float x, float y) {
        const float n = std::sin(x * 0.021f + y * 0.043f) * std::sin(y * 0.031f - x * 0.013f);
        return n > 0.3f ? rgb(86, 140, 62) : (n < -0.35f ? rgb(70, 122, 52) : rgb(78, 131, 57));
    });
    const Footprint fence = Footprint::of(c, 10, 10, 0.96f);
    for (int i = 0; i < 20; ++i) {
        const P p0 = lerp(fence.top, fence.left, float(i) / 20), p1 = lerp(fence.top, fence.left, float(i + 1) / 20);
        const P q0 = lerp(fence.top, fence.right, float(i) / 20), q1 = lerp(fence.top, fence.right, float(i + 1) / 20);
        for (const auto& [a, b] : { std::pair(p0, p1), std::pair(q0, q1) }) {
            c.line({ a.x, a.y - 8 }, { b.x, b.y - 8 }, 3, rgb(170, 125, 80));
            c.line(a, { a.x, a.y - 14 }, 4, rgb(140, 100, 60));
        }
    }
    const P m = f.centre();
    for (int i = 0; i < 14; ++i) {
        const float u = std::fmod(float(i) * 0.618f + 0.1f, 1.0f), v = std::fmod(float(i) * 0.377f + 0.2f, 1.0f);
        const P b
            = lerp(lerp(f.top, f.right, 0.15f + 0.7f * u), lerp(f.left, f.bottom, 0.15f + 0.7f * u), 0.15f + 0.7f * v);
        c.ellipse({ b.x + 4, b.y + 4 }, 24, 10, rgb(60, 100, 45));
        c.ellipse(b, 22, 15, rgb(50, 105, 45));
        c.ellipse({ b.x - 6, b.y - 5 }, 12, 8, rgb(80, 150, 70));
    }
    (void)m;
}

// The sky stands still behind the town, anchored 30 per cent up its height: tall enough to
// fill the tablet's taller window above and below that point. The gradient and the clouds
// keep to a band 128 pixels high around the anchor, plain colour beyond, so the phone's
// window sees the sky it always did.
void drawSky(Canvas& c)
{
    const float band = 128, bandTop = (c.height() - band) * 0.7f;
    c.polygonShaded({ { 0, 0 }, { c.width(), 0 }, { c.width(), c.height() }, { 0, c.height() } }, [&](float, float y) {
        return mix(rgb(90, 160, 230), rgb(200, 230, 250), std::clamp((y - bandTop) / band, 0.0f, 1.0f));
    });
    for (const P& cloud : { P { 60, 30 }, P { 240, 50 }, P { 400, 24 } }) {
        const P at { cloud.x, cloud.y + bandTop };
        c.ellipse(at, 28, 9, rgb(255, 255, 255, 220));
        c.ellipse({ at.x + 18, at.y - 5 }, 18, 8, rgb(255, 255, 255, 220));
        c.ellipse({ at.x - 16, at.y + 2 }, 16, 6, rgb(255, 255, 255, 220));
    }
}

// Rolling hills along the bottom of the frame.
void drawHills(Canvas& c, RGBA colour, float top, float waves, float seed)
{
    std::vector<P> outline { { 0, c.height() } };
    for (int i = 0; i <= 64; ++i) {
        const float x = c.width() * float(i) / 64;
        const float y
            = top + (std::sin(x / c.width() * waves * 6.283f + seed) * 0.5f + 0.5f) * (c.height() - top) * 0.45f;
        outline.push_back({ x, y });
    }
    outline.push_back({ c.width(), c.height() });
    c.polygonShaded(
        outline, [&](float, float y) { return mix(colour, shade(colour, 0.8f), (y - top) / (c.height() - top)); });
}

void drawGroundIsland(Canvas& c)
{
    // The grass the 30 x 30 town stands on: a diamond a little larger than the town
    // (as the backdrop lays it out: its middle 15 pixels right and 48 down of the frame's),
    // with an earth bank along its front edges.
    const P m { c.width() / 2 + 15, c.height() / 2 + 48 };
    const float hw = 375 * 1.08f, hh = 187.5f * 1.08f;
    const P top { m.x, m.y - hh }, right { m.x + hw, m.y }, bottom { m.x, m.y + hh }, left { m.x - hw, m.y };
    const float bank = 26;
    c.polygon({ left, bottom, { bottom.x, bottom.y + bank }, { left.x, left.y + bank } }, rgb(150, 105, 65));
    c.polygon({ bottom, right, { right.x, right.y + bank }, { bottom.x, bottom.y + bank } }, rgb(120, 85, 55));
    c.polygonShaded({ top, right, bottom, left }, [&](float x, float y) {
        const float n = std::sin(x * 0.045f + y * 0.09f) * std::sin(y * 0.06f - x * 0.02f);
        return n > 0.35f ? rgb(104, 176, 78) : (n < -0.4f ? rgb(88, 158, 66) : rgb(96, 168, 72));
    });
    // Flowers here and there.
    for (int i = 0; i < 80; ++i) {
        const float u = std::fmod(float(i) * 0.618f, 1.0f), v = std::fmod(float(i) * 0.377f + 0.13f, 1.0f);
        const P p = lerp(lerp(top, right, u), lerp(left, bottom, u), v);
        c.ellipse(p, 2, 1.2f, i % 3 ? rgb(250, 240, 120) : rgb(250, 250, 250));
    }
}

void drawForeground(Canvas& c)
{
    for (int i = 0; i < 9; ++i) {
        const float x = c.width() * (float(i) + 0.5f) / 9;
        c.ellipse({ x, 30 }, 40, 26, rgb(50, 110, 45));
        c.ellipse({ x + 14, 22 }, 24, 16, rgb(70, 135, 60));
    }
    c.rect(0, 30, c.width(), c.height() - 30, rgb(50, 110, 45));
}

void drawHoplin(Canvas& c, int step, bool back)
{
    const float w = c.width(), h = c.height();
    const float bob = (step % 2) ? 2 : 0;
    c.ellipse({ w / 2, h - 5 }, 12, 4, rgb(30, 60, 20, 90));
    const RGBA fur = rgb(235, 225, 205);
    // Feet, body, head, ears.
    c.ellipse({ w / 2 - 6 + float(step % 2) * 2, h - 7 }, 5, 3, shade(fur, 0.8f));
    c.ellipse({ w / 2 + 6 - float(step % 2) * 2, h - 7 }, 5, 3, shade(fur, 0.8f));
    c.ellipse({ w / 2, h - 20 - bob }, 12, 13, fur);
    c.ellipse({ w / 2, h - 38 - bob }, 11, 10, fur);
    c.ellipse({ w / 2 - 6, h - 54 - bob }, 3.5f, 10, fur);
    c.ellipse({ w / 2 + 6, h - 54 - bob }, 3.5f, 10, fur);
    if (!back) {
        c.ellipse({ w / 2 - 6, h - 54 - bob }, 1.8f, 7, rgb(240, 170, 180));
        c.ellipse({ w / 2 + 6, h - 54 - bob }, 1.8f, 7, rgb(240, 170, 180));
        c.ellipse({ w / 2 - 4, h - 39 - bob }, 1.6f, 2, rgb(40, 30, 30));
        c.ellipse({ w / 2 + 4, h - 39 - bob }, 1.6f, 2, rgb(40, 30, 30));
        c.ellipse({ w / 2, h - 35 - bob }, 2, 1.3f, rgb(230, 120, 130));
        c.ellipse({ w / 2, h - 20 - bob }, 7, 8, rgb(120, 170, 220));
    } else {
        c.ellipse({ w / 2, h - 16 - bob }, 4, 4, rgb(250, 250, 250));
    }
}

// A cheering Hoplin: a hop on every other step and the arms thrown up in turn.
void drawDancingHoplin(Canvas& c, int step, bool back)
{
    const float w = c.width(), h = c.height();
    const float hop = (step % 2) ? 4 : 0;
    const RGBA fur = rgb(235, 225, 205);
    const bool leftUp = step % 4 < 2;
    c.line({ w / 2 - 10, h - 26 - hop }, { w / 2 - 17, h - (leftUp ? 44 : 22) - hop }, 4, shade(fur, 0.85f));
    c.line({ w / 2 + 10, h - 26 - hop }, { w / 2 + 17, h - (leftUp ? 22 : 44) - hop }, 4, shade(fur, 0.85f));
    drawHoplin(c, step % 2 ? 1 : 0, back);
}

// ---- Effects hung on the buildings -----------------------------------------------------------
// Each effect picture is drawn around the point of the frame its frame data anchors at, so
// that the point lands on the building's attach point.

// The anchors (fractions of the frame, y up from the bottom; x is the middle) of the
// effect pictures, by the name's prefix.
struct EffectAnchor {
    const char* prefix;
    double y;
};
constexpr EffectAnchor kEffectAnchors[] = {
    { "construction_dust_", 0.2 }, // the dust rises from the roof
    { "ready_sparkle_", 0.3 }, // the sparkle shines over it
    { "fountain_water_", 0.55 }, // the jet leaves the spout, the arcs fall into the basin
    { "station_", 0.3 }, // the train's rails at the platform's edge
    { "ForSale", 0.06 }, // the sign's post stands on the plot
};

P effectAnchor(const Canvas& c, const std::string& name)
{
    for (const EffectAnchor& anchor : kEffectAnchors)
        if (name.starts_with(anchor.prefix))
            return { c.width() / 2, c.height() * float(1 - anchor.y) };
    return { c.width() / 2, c.height() / 2 };
}

// A cloud of purple smoke blowing apart: `step` 0 is a tight ball, 3 a thin ring.
void drawPoof(Canvas& c, int step)
{
    const P m { c.width() / 2, c.height() / 2 };
    const float spread = 10 + 12 * float(step), size = 22 + 4 * float(step);
    const uint8_t alpha = uint8_t(240 - 50 * step);
    if (step < 2)
        c.ellipse(m, size + 4, size, rgb(120, 80, 150, alpha));
    for (int i = 0; i < 7; ++i) {
        const float a = float(i) * 6.2831853f / 7 + float(step) * 0.3f;
        const P puff { m.x + std::cos(a) * spread, m.y + std::sin(a) * spread * 0.8f };
        c.ellipse(puff, size * 0.7f, size * 0.6f, rgb(150, 110, 180, alpha));
        c.ellipse({ puff.x - 4, puff.y - 4 }, size * 0.4f, size * 0.35f, rgb(205, 180, 225, alpha));
    }
    // Sparks flying out.
    for (int i = 0; i < 5; ++i) {
        const float a = float(i) * 6.2831853f / 5 + 0.6f;
        const float r = spread + size + 4 * float(step);
        c.ellipse({ m.x + std::cos(a) * r, m.y + std::sin(a) * r * 0.8f }, 3, 3, rgb(255, 230, 120, alpha));
    }
}

// Puffs of builders' dust rising and swelling, a step higher each frame.
void drawDust(Canvas& c, int step)
{
    const P base = effectAnchor(c, "construction_dust_");
    for (int i = 0; i < 3; ++i) {
        const int age = (i + step) % 3;
        const float x = base.x + float(i - 1) * 18 + float(i - 1) * float(age) * 5;
        const float y = base.y - 10 - float(age) * 17;
        const float r = 12 + float(age) * 6;
        const uint8_t alpha = uint8_t(250 - 45 * age);
        c.ellipse({ x, y }, r + 2, r * 0.8f + 2, rgb(150, 120, 85, alpha));
        c.ellipse({ x, y }, r, r * 0.8f, rgb(215, 190, 150, alpha));
        c.ellipse({ x - r * 0.3f, y - r * 0.3f }, r * 0.5f, r * 0.4f, rgb(240, 225, 195, alpha));
    }
}

// A four-pointed star.
void star(Canvas& c, P m, float r, RGBA colour)
{
    const float w = r * 0.28f;
    c.polygon({ { m.x, m.y - r }, { m.x + w, m.y - w }, { m.x + r, m.y }, { m.x + w, m.y + w }, { m.x, m.y + r },
                  { m.x - w, m.y + w }, { m.x - r, m.y }, { m.x - w, m.y - w } },
        colour);
}

// Golden stars twinkling in turn over a building that is done.
void drawSparkle(Canvas& c, int step)
{
    const P m = effectAnchor(c, "ready_sparkle_");
    const P at[3] = { { m.x - 22, m.y - 4 }, { m.x + 4, m.y - 30 }, { m.x + 24, m.y + 2 } };
    for (int i = 0; i < 3; ++i) {
        const bool bright = i == step;
        const float r = bright ? 20 : 10;
        star(c, at[i], r + 3, rgb(200, 140, 20, bright ? 255 : 200));
        star(c, at[i], r, bright ? rgb(255, 250, 200) : rgb(255, 215, 70));
    }
}

// The fountain's jet and the water falling from it, the drops a step further down each frame.
void drawWater(Canvas& c, int step)
{
    const P spout = effectAnchor(c, "fountain_water_");
    const RGBA water = rgb(190, 225, 255, 220), foam = rgb(245, 250, 255, 240);
    c.line(spout, { spout.x, spout.y - 44 }, 6, water);
    c.ellipse({ spout.x, spout.y - 46 }, 8, 5, foam);
    for (int side : { -1, 1 }) {
        for (int arc = 0; arc < 2; ++arc) {
            const float reach = arc == 0 ? 30.0f : 50.0f;
            P last { spout.x, spout.y - 44 };
            for (int i = 1; i <= 8; ++i) {
                const float t = float(i) / 8;
                const P p { spout.x + float(side) * reach * t, spout.y - 44 + 100 * t * t - 30 * t };
                c.line(last, p, 3, water);
                last = p;
            }
            // Drops falling along the arc, moved on a third of the way each frame.
            for (int d = 0; d < 2; ++d) {
                const float t = std::fmod((float(d) + float(step) / 3) / 2 + 0.2f, 1.0f);
                c.ellipse({ spout.x + float(side) * reach * t, spout.y - 44 + 100 * t * t - 30 * t }, 3.5f, 3.5f, foam);
            }
        }
    }
}

// The station's train on the platform, heading along the platform towards the top right.
// `steam` puffs rise from the chimney; `sparks` fly from the wheels when it brakes.
void drawTrain(Canvas& c, int steam, bool sparks)
{
    const P base = effectAnchor(c, "station_");
    // Along the train (the platform's edge, up to the right) and across it (towards the
    // viewer), in pixels a unit.
    const P along { 1, -0.5f }, across { 1, 0.5f };
    auto at = [&](float u, float v, float up) {
        return P { base.x + along.x * u + across.x * v, base.y + along.y * u + across.y * v - up };
    };
    // A box from u0 to u1 along, `depth` either side across, `height` up: its top, the side
    // facing the viewer and the rear end.
    auto box = [&](float u0, float u1, float depth, float bottom, float height, RGBA colour) {
        c.polygon({ at(u0, -depth, bottom), at(u0, depth, bottom), at(u0, depth, bottom + height),
                      at(u0, -depth, bottom + height) },
            shade(colour, 0.75f));
        c.polygon({ at(u0, depth, bottom), at(u1, depth, bottom), at(u1, depth, bottom + height),
                      at(u0, depth, bottom + height) },
            colour);
        c.polygon({ at(u0, -depth, bottom + height), at(u1, -depth, bottom + height), at(u1, depth, bottom + height),
                      at(u0, depth, bottom + height) },
            shade(colour, 1.2f));
    };
    // The rails under it.
    for (float v : { -9.0f, 9.0f })
        c.line(at(-80, v, 0), at(80, v, 0), 2, rgb(120, 120, 130));
    // The engine in front (farther from the viewer, drawn first), the carriage behind.
    const RGBA engine = rgb(200, 60, 50), carriage = rgb(60, 140, 90);
    box(8, 64, 12, 6, 22, engine);
    box(8, 28, 13, 28, 14, shade(engine, 0.8f)); // the cab
    c.polygon({ at(48, -5, 28), at(48, 5, 28), at(48, 5, 44), at(48, -5, 44) }, rgb(50, 50, 55)); // chimney
    box(-66, 2, 13, 6, 28, carriage);
    for (int i = 0; i < 3; ++i) {
        const float u = -56 + float(i) * 21;
        c.polygon({ at(u, 13, 18), at(u + 13, 13, 18), at(u + 13, 13, 28), at(u, 13, 28) }, rgb(200, 230, 245));
    }
    for (float u : { -54.0f, -14.0f, 18.0f, 52.0f }) {
        const P w = at(u, 13, 5);
        c.ellipse(w, 6, 6, rgb(40, 40, 45));
        c.ellipse(w, 2, 2, rgb(160, 160, 165));
        if (sparks) {
            c.line({ w.x - 3, w.y + 3 }, { w.x - 12, w.y + 7 }, 2, rgb(255, 220, 90));
            c.line({ w.x - 2, w.y + 5 }, { w.x - 8, w.y + 11 }, 2, rgb(255, 180, 60));
        }
    }
    // Steam: `steam` puffs, the newest at the chimney.
    const P chimney = at(48, 0, 46);
    for (int i = 0; i < steam; ++i) {
        const float r = 6 + 3 * float(i);
        c.ellipse({ chimney.x - 6 * float(i), chimney.y - 8 - 12 * float(i) }, r, r * 0.8f,
            rgb(245, 245, 245, uint8_t(230 - 40 * i)));
    }
}

// The sign on plots the player can buy: a board on a post, a house and a coin on it.
void drawForSale(Canvas& c)
{
    const P foot = effectAnchor(c, "ForSale");
    c.ellipse({ foot.x + 4, foot.y + 1 }, 12, 4, rgb(30, 60, 20, 90));
    c.rect(foot.x - 3, foot.y - 62, 6, 62, rgb(120, 80, 45));
    const float top = foot.y - 96, left = foot.x - 40;
    c.rect(left - 3, top - 3, 86, 46, rgb(150, 40, 40));
    c.rect(left, top, 80, 40, rgb(255, 245, 220));
    c.rect(left, top, 80, 9, rgb(220, 60, 60));
    // A little house.
    c.rect(left + 10, top + 22, 22, 14, rgb(90, 130, 200));
    c.polygon({ { left + 7, top + 23 }, { left + 21, top + 12 }, { left + 35, top + 23 } }, rgb(200, 70, 60));
    // A coin.
    c.ellipse({ left + 58, top + 25 }, 11, 11, rgb(210, 150, 30));
    c.ellipse({ left + 58, top + 25 }, 8, 8, rgb(250, 205, 60));
    c.rect(left + 56.5f, top + 20, 3, 10, rgb(210, 150, 30));
}

using Painter = std::function<void(Canvas&)>;

const std::map<std::string, Painter>& townPainters()
{
    static const std::map<std::string, Painter> painters = [] {
        std::map<std::string, Painter> p;
        p["cottage"] = [](Canvas& c) {
            house(c, Footprint::of(c, 2, 2, 0.82f),
                { rgb(245, 225, 180), rgb(200, 70, 60), rgb(255, 250, 235), 48, 40, false, rgb(0, 0, 0, 0),
                    rgb(250, 250, 250), true, 2 });
        };
        p["house_surprise"] = [](Canvas& c) {
            // A house still wrapped as a present, ribbon and bow.
            const Footprint f = Footprint::of(c, 2, 2, 0.78f);
            house(c, f, { rgb(150, 120, 220), rgb(150, 120, 220), rgb(250, 210, 90), 56, 0, true });
            const Footprint top = f.raised(56);
            c.line(lerp(f.left, f.bottom, 0.5f), lerp(top.left, top.bottom, 0.5f), 8, rgb(250, 210, 90));
            c.line(lerp(f.bottom, f.right, 0.5f), lerp(top.bottom, top.right, 0.5f), 8, rgb(230, 190, 70));
            const P m = top.centre();
            c.ellipse({ m.x - 12, m.y - 8 }, 14, 9, rgb(250, 210, 90));
            c.ellipse({ m.x + 12, m.y - 8 }, 14, 9, rgb(240, 195, 75));
            c.ellipse({ m.x, m.y - 6 }, 6, 5, rgb(220, 170, 60));
        };
        p["pip_dream_house"] = [](Canvas& c) {
            house(c, Footprint::of(c, 3, 2, 0.84f),
                { rgb(250, 200, 215), rgb(120, 90, 170), rgb(255, 250, 245), 62, 50, false, rgb(0, 0, 0, 0),
                    rgb(250, 250, 250), true, 3 });
        };
        p["bakery"] = [](Canvas& c) {
            const Footprint f = Footprint::of(c, 3, 3, 0.84f);
            house(c, f,
                { rgb(230, 200, 150), rgb(150, 90, 60), rgb(255, 245, 225), 64, 46, false, rgb(210, 60, 60),
                    rgb(250, 250, 250), true, 3 });
            // A loaf on a sign.
            const P sign = onWall(f.left, f.bottom, 0.5f, 80);
            c.ellipse({ sign.x, sign.y - 40 }, 22, 12, rgb(250, 240, 215));
            c.ellipse({ sign.x, sign.y - 40 }, 16, 8, rgb(210, 150, 80));
        };
        p["carrot_stand"] = drawCarrotStand;
        p["tree"] = [](Canvas& c) { tree(c, { c.width() / 2, c.height() / 2 + 18 }, 0.55f); };
        p["fountain"] = drawFountain;
        p["flowerbed"] = drawFlowerbed;
        p["bench"] = drawBench;
        p["lamp_post"] = drawLampPost;
        p["hedge"] = drawHedge;
        p["statue"] = drawStatue;
        p["pond"] = drawPond;
        p["gazebo"] = drawGazebo;
        p["airport"] = [](Canvas& c) {
            // The station: a long hall with a clock and a platform along its front.
            const Footprint f = Footprint::of(c, 4, 3, 0.86f);
            const Footprint platform = Footprint::of(c, 4, 3, kStationPlatformInset);
            c.polygon(platform.points(), rgb(180, 175, 165));
            house(c, f,
                { rgb(235, 220, 190), rgb(60, 120, 170), rgb(255, 250, 240), 66, 52, false, rgb(0, 0, 0, 0),
                    rgb(250, 250, 250), false, 4 });
            const P clock = onWall(f.left, f.bottom, 0.5f, 80);
            c.ellipse({ clock.x, clock.y - 36 }, 14, 14, rgb(250, 250, 250));
            c.line({ clock.x, clock.y - 36 }, { clock.x, clock.y - 46 }, 2, rgb(30, 30, 30));
            c.line({ clock.x, clock.y - 36 }, { clock.x + 7, clock.y - 36 }, 2, rgb(30, 30, 30));
            for (int i = 0; i < 12; ++i)
                c.line(lerp(platform.bottom, platform.right, float(i) / 12 + 0.02f),
                    lerp(platform.bottom, platform.right, float(i) / 12 + 0.05f), 6, rgb(110, 80, 60));
        };
        p["post_office"] = [](Canvas& c) {
            const Footprint f = Footprint::of(c, 2, 2, 0.82f);
            house(c, f,
                { rgb(200, 215, 240), rgb(70, 90, 160), rgb(250, 250, 255), 54, 0, true, rgb(60, 90, 170),
                    rgb(250, 250, 250), false, 2 });
            // An envelope over the door.
            const P sign = onWall(f.bottom, f.right, 0.5f, 70);
            c.rect(sign.x - 16, sign.y - 22, 32, 20, rgb(250, 250, 250));
            c.polygon({ { sign.x - 16, sign.y - 22 }, { sign.x + 16, sign.y - 22 }, { sign.x, sign.y - 10 } },
                rgb(220, 220, 230));
        };
        p["checkin_hole"] = drawCheckinHole;
        p["expansion"] = drawExpansion;
        p["constructionSite_2x2"] = [](Canvas& c) { drawConstruction(c, 2, 2); };
        p["constructionSite_3x3"] = [](Canvas& c) { drawConstruction(c, 3, 3); };
        p["constructionSite_3x2"] = [](Canvas& c) { drawConstruction(c, 3, 2); };
        p["1x1"] = [](Canvas& c) { drawConstruction(c, 1, 1); };
        p["2x2"] = [](Canvas& c) { drawConstruction(c, 2, 2); };
        for (uint32_t mask = 0; mask < 16; ++mask) {
            std::string name = "road_dirt_";
            for (int bit = 3; bit >= 0; --bit)
                name += (mask >> uint32_t(bit)) & 1 ? '1' : '0';
            p[name] = [mask](Canvas& c) { drawRoad(c, mask); };
        }
        p["road_dirt"] = [](Canvas& c) { drawRoad(c, 5); };
        p["Emote_Bldg_Carrot"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.polygon({ { m.x - 6, m.y - 6 }, { m.x + 6, m.y - 6 }, { m.x, m.y + 12 } }, rgb(245, 130, 30));
                c.ellipse({ m.x, m.y - 9 }, 5, 4, rgb(80, 170, 60));
            });
        };
        p["Emote_Bldg_SilverCoin"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.ellipse(m, 11, 11, rgb(150, 150, 160));
                c.ellipse(m, 8, 8, rgb(215, 215, 225));
            });
        };
        p["Emote_Bldg_Balloons"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.line({ m.x - 5, m.y - 2 }, { m.x, m.y + 12 }, 1.5f, rgb(90, 90, 90));
                c.line({ m.x + 5, m.y - 4 }, { m.x, m.y + 12 }, 1.5f, rgb(90, 90, 90));
                c.ellipse({ m.x - 5, m.y - 7 }, 6, 7, rgb(230, 70, 80));
                c.ellipse({ m.x + 5, m.y - 9 }, 6, 7, rgb(80, 140, 230));
            });
        };
        p["Emote_Bldg_Owner"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.ellipse({ m.x, m.y + 7 }, 9, 6, rgb(240, 170, 60));
                c.ellipse({ m.x, m.y - 4 }, 7, 7, rgb(240, 170, 60));
                c.ellipse({ m.x - 4, m.y - 13 }, 2.5f, 6, rgb(240, 170, 60));
                c.ellipse({ m.x + 4, m.y - 13 }, 2.5f, 6, rgb(240, 170, 60));
            });
        };
        p["Emote_Bldg_Train"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.rect(m.x - 11, m.y - 6, 22, 12, rgb(200, 60, 60));
                c.rect(m.x + 3, m.y - 12, 6, 6, rgb(60, 60, 70));
                c.ellipse({ m.x - 6, m.y + 8 }, 4, 4, rgb(40, 40, 50));
                c.ellipse({ m.x + 6, m.y + 8 }, 4, 4, rgb(40, 40, 50));
            });
        };
        // The pets' emotes.
        p["Emote_Sun"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                for (int i = 0; i < 8; ++i) {
                    const float a = float(i) * 3.14159265f / 4;
                    c.line({ m.x + std::cos(a) * 8, m.y + std::sin(a) * 8 },
                        { m.x + std::cos(a) * 13, m.y + std::sin(a) * 13 }, 2, rgb(245, 170, 30));
                }
                c.ellipse(m, 7, 7, rgb(255, 205, 40));
            });
        };
        p["Emote_Coin"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.ellipse(m, 11, 11, rgb(210, 150, 30));
                c.ellipse(m, 8, 8, rgb(250, 205, 60));
                c.rect(m.x - 1.5f, m.y - 5, 3, 10, rgb(210, 150, 30));
            });
        };
        p["Emote_SmileyFace"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.ellipse(m, 11, 11, rgb(255, 215, 60));
                c.ellipse({ m.x - 4, m.y - 3 }, 1.8f, 2.5f, rgb(60, 40, 20));
                c.ellipse({ m.x + 4, m.y - 3 }, 1.8f, 2.5f, rgb(60, 40, 20));
                c.line({ m.x - 5, m.y + 4 }, { m.x, m.y + 6 }, 1.6f, rgb(60, 40, 20));
                c.line({ m.x, m.y + 6 }, { m.x + 5, m.y + 4 }, 1.6f, rgb(60, 40, 20));
            });
        };
        p["Emote_Heart"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.ellipse({ m.x - 5, m.y - 3 }, 6, 6, rgb(230, 60, 90));
                c.ellipse({ m.x + 5, m.y - 3 }, 6, 6, rgb(230, 60, 90));
                c.polygon({ { m.x - 10.5f, m.y - 1 }, { m.x + 10.5f, m.y - 1 }, { m.x, m.y + 11 } }, rgb(230, 60, 90));
            });
        };
        p["Emote_Note"] = [](Canvas& c) {
            drawBubble(c, [](Canvas& c, P m) {
                c.ellipse({ m.x - 4, m.y + 7 }, 5, 4, rgb(60, 70, 160));
                c.line({ m.x, m.y + 7 }, { m.x, m.y - 11 }, 2, rgb(60, 70, 160));
                c.line({ m.x, m.y - 11 }, { m.x + 8, m.y - 6 }, 3, rgb(60, 70, 160));
            });
        };
        p["Delight_Arrow"] = [](Canvas& c) {
            const float w = c.width(), h = c.height();
            c.polygon({ { w * 0.3f, 2 }, { w * 0.7f, 2 }, { w * 0.7f, h * 0.5f }, { w - 3, h * 0.5f }, { w / 2, h - 2 },
                          { 3, h * 0.5f }, { w * 0.3f, h * 0.5f } },
                rgb(90, 60, 20));
            c.polygon({ { w * 0.35f, 5 }, { w * 0.65f, 5 }, { w * 0.65f, h * 0.55f }, { w - 10, h * 0.55f },
                          { w / 2, h - 7 }, { 10, h * 0.55f }, { w * 0.35f, h * 0.55f } },
                rgb(250, 210, 60));
        };
        p["BG_sky"] = drawSky;
        // Distant hills low in a tall frame, clear above: the town's backdrop lays this
        // layer high, so its body reaches down behind the nearer hills at every scroll
        // and only sky shows above its crests.
        // Both hill layers run wider than the tablet's window (the phone's is half as wide),
        // their crests as far apart as on a 512-pixel frame.
        p["BG_background"]
            = [](Canvas& c) { drawHills(c, rgb(130, 170, 200), c.height() * 0.62f, 2.5f * c.width() / 512, 0.7f); };
        p["BG_midbackground"] = [](Canvas& c) {
            drawHills(c, rgb(90, 150, 95), c.height() * 0.45f, 3.5f * c.width() / 512, 2.1f);
            const int trees = int(std::lround(14 * c.width() / 512));
            for (int i = 0; i < trees; ++i)
                tree(c, { c.width() * (float(i) + 0.3f) / float(trees), c.height() * 0.86f }, 0.35f);
        };
        p["BG_midground"] = drawGroundIsland;
        p["BG_foreground"] = drawForeground;
        for (int i = 0; i < 4; ++i)
            p["poofEvil_" + std::to_string(i)] = [i](Canvas& c) { drawPoof(c, i); };
        for (int i = 0; i < 3; ++i) {
            p["construction_dust_" + std::to_string(i)] = [i](Canvas& c) { drawDust(c, i); };
            p["ready_sparkle_" + std::to_string(i)] = [i](Canvas& c) { drawSparkle(c, i); };
            p["fountain_water_" + std::to_string(i)] = [i](Canvas& c) { drawWater(c, i); };
            // Arriving: braking, the steam dying down; departing: the steam building up.
            p["station_arrive_" + std::to_string(i)] = [i](Canvas& c) { drawTrain(c, 3 - i, i < 2); };
            p["station_depart_" + std::to_string(i)] = [i](Canvas& c) { drawTrain(c, 2 + i, false); };
        }
        for (int i = 0; i < 2; ++i)
            p["station_idle_" + std::to_string(i)] = [i](Canvas& c) { drawTrain(c, 1 + i, false); };
        p["ForSale"] = drawForSale;
        p["hoplin"] = [](Canvas& c) { drawHoplin(c, 0, false); };
        for (int i = 0; i < 4; ++i) {
            p["hoplin_walk_f_" + std::to_string(i)] = [i](Canvas& c) { drawHoplin(c, i, false); };
            p["hoplin_walk_b_" + std::to_string(i)] = [i](Canvas& c) { drawHoplin(c, i, true); };
        }
        for (int i = 0; i < 2; ++i) {
            p["hoplin_idle_f_" + std::to_string(i)] = [i](Canvas& c) { drawHoplin(c, i * 2, false); };
            p["hoplin_idle_b_" + std::to_string(i)] = [i](Canvas& c) { drawHoplin(c, i * 2, true); };
        }
        for (int i = 0; i < 4; ++i) {
            p["hoplin_dance_f_" + std::to_string(i)] = [i](Canvas& c) { drawDancingHoplin(c, i, false); };
            p["hoplin_dance_b_" + std::to_string(i)] = [i](Canvas& c) { drawDancingHoplin(c, i, true); };
        }
        return p;
    }();
    return painters;
}

} // namespace

namespace {

bool isBuildingPicture(const std::string& name)
{
    static const std::set<std::string> buildings = { "cottage", "house_surprise", "pip_dream_house", "bakery",
        "carrot_stand", "tree", "fountain", "flowerbed", "bench", "lamp_post", "hedge", "statue", "pond", "gazebo",
        "airport", "post_office", "checkin_hole", "expansion", "1x1", "2x2" };
    return buildings.contains(name) || name.starts_with("constructionSite_") || name.starts_with("road_dirt");
}

// Where the picture's top is: its topmost drawn row, in the middle of what is drawn in the
// top sixth of it from there down (a chimney does not draw the top aside).
P pictureTop(const Painter& painter, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    Canvas canvas(rgba, width, 0, 0, width, height);
    painter(canvas);
    auto drawn = [&](uint32_t c, uint32_t r) { return rgba[(size_t(r) * width + c) * 4 + 3] >= 128; };
    for (uint32_t top = 0; top < height; ++top) {
        bool topDrawn = false;
        for (uint32_t c = 0; c < width && !topDrawn; ++c)
            topDrawn = drawn(c, top);
        if (!topDrawn)
            continue;
        double sum = 0;
        uint32_t count = 0;
        for (uint32_t r = top; r < std::min(height, top + std::max(8u, height / 6)); ++r)
            for (uint32_t c = 0; c < width; ++c)
                if (drawn(c, r)) {
                    sum += c + 0.5;
                    ++count;
                }
        return { float(sum / count), float(top) };
    }
    return { float(width) / 2, float(height) / 2 };
}

// The kept frame of a building picture: its drawn pixels with two pixels more around (a
// texel of the half-size picture, for linear filtering), the same width either side of the
// middle column, rounded out to even pixels.
TownPictureBox buildingPictureBox(const Painter& painter, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    Canvas canvas(rgba, width, 0, 0, width, height);
    painter(canvas);
    uint32_t left = width, right = 0, top = height, bottom = 0; // bounds of what is drawn, right and bottom past it
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c)
            if (rgba[(size_t(r) * width + c) * 4 + 3] != 0) {
                left = std::min(left, c), right = std::max(right, c + 1);
                top = std::min(top, r), bottom = std::max(bottom, r + 1);
            }
    if (left >= right || width % 2 != 0 || height % 2 != 0)
        return { 0, 0, width, height };
    constexpr uint32_t kPad = 2;
    uint32_t side = std::min(left, width - right);
    side = side > kPad ? (side - kPad) & ~1u : 0;
    top = top > kPad ? (top - kPad) & ~1u : 0;
    bottom = std::min(height, (bottom + kPad + 1) & ~1u);
    return { side, top, width - 2 * side, bottom - top };
}

} // namespace

TownPictureBox sampleTownPictureBox(const std::string& frameName, uint32_t width, uint32_t height)
{
    const auto& painters = townPainters();
    auto found = painters.find(frameName);
    // The expansion plot is land drawn to its frame's edges, with a ground outline of its own;
    // a road is a tile of its cell.
    if (!isBuildingPicture(frameName) || frameName == "expansion" || frameName.starts_with("road_dirt")
        || found == painters.end())
        return { 0, 0, width, height };
    // Drawing a building takes a while and the pack asks for each box several times.
    static std::mutex mutex;
    static std::map<std::tuple<std::string, uint32_t, uint32_t>, TownPictureBox> boxes;
    const std::lock_guard lock(mutex);
    auto [entry, added] = boxes.try_emplace({ frameName, width, height });
    if (added)
        entry->second = buildingPictureBox(found->second, width, height);
    return entry->second;
}

TownFrameData sampleTownFrameData(const std::string& frameName, uint32_t width, uint32_t height)
{
    TownFrameData data;
    const TownPictureBox box = sampleTownPictureBox(frameName, width, height);
    data.box = box;
    data.anchorX = (double(width) / 2 - box.x) / box.width;
    data.anchorY = (double(box.y + box.height) - double(height) / 2) / box.height;
    // Fractions of the kept frame, y up, of a point of the picture in its pixels (y down).
    auto attach = [&](const char* name, P p) {
        data.attachPoints.push_back(
            { name, (p.x - float(box.x)) / float(box.width), 1 - (p.y - float(box.y)) / float(box.height) });
    };
    std::vector<uint8_t> noPixels;
    const Canvas canvas(noPixels, width, 0, 0, width, height); // for the picture's geometry only
    for (const EffectAnchor& anchor : kEffectAnchors)
        if (frameName.starts_with(anchor.prefix))
            data.anchorY = anchor.y; // effects are not buildings: their whole canvas is kept
    if (!isBuildingPicture(frameName))
        return data;
    const auto& painters = townPainters();
    auto found = painters.find(frameName);
    if (frameName == "expansion") // the land itself: the plot's middle
        attach("attach_top", Footprint::of(canvas, 10, 10).centre());
    else if (found != painters.end())
        attach("attach_top", pictureTop(found->second, width, height));
    if (frameName == "fountain") {
        // The spout on the fountain's column.
        attach("attach_water", { canvas.width() / 2, Footprint::of(canvas, 2, 2).centre().y - kFountainSpout });
    } else if (frameName == "airport") {
        // Before the middle of the platform along the station's front.
        const Footprint platform = Footprint::of(canvas, 4, 3, kStationPlatformInset);
        const P edge = lerp(platform.bottom, platform.right, 0.5f);
        attach("attach_train", { edge.x + 10, edge.y + 20 });
    } else if (frameName == "expansion") {
        // In the plot's middle, a little towards its front corner.
        const Footprint plot = Footprint::of(canvas, 10, 10);
        attach("attach_ForSale", lerp(plot.centre(), plot.bottom, 0.3f));
    }
    return data;
}

RigPartPainter sampleTownPainter(const std::string& frameName)
{
    const auto& painters = townPainters();
    auto found = painters.find(frameName);
    if (found == painters.end())
        return {};
    const Painter& painter = found->second;
    return [&painter](std::vector<uint8_t>& rgba, uint32_t textureWidth, uint32_t x, uint32_t y, uint32_t width,
               uint32_t height) {
        Canvas canvas(rgba, textureWidth, x, y, width, height);
        painter(canvas);
    };
}

} // namespace content
