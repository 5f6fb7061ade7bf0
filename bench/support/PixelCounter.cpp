/*
 * Measures how many pixels a program's GL draws cover by defining the GL entry points itself and
 * passing each call on to the driver. The buffer calls keep a copy of the data uploaded. The draw
 * calls fetch vertices from those copies or from client memory, transform them with the current
 * matrices, and add the area of their triangles inside the drawn box to a tally for the part named
 * by setPart. The area is geometric: overlapping triangles each count in full, and depth test,
 * alpha test and face culling take nothing off. The shared state has no lock.
 */
#include "support/PixelCounter.h"

#include "platform/gl/GL.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

struct Counter {
    bool on = false;
    // Being set is enough, even to an empty value. It is read once, when the counter is made, so
    // changing it later has no effect.
    bool eachDraw = std::getenv("QV_PIXEL_COUNT_EACH") != nullptr;
    std::string part;
    std::map<std::string, qvbench::pixels::Tally> tallies;
    // The data of each buffer object, as last given to GL.
    std::unordered_map<GLuint, std::vector<uint8_t>> buffers;
};

Counter& counter()
{
    // Made on first use, so a call that arrives before this file's other statics are set up still
    // finds a complete counter.
    static Counter shared;
    return shared;
}

template <typename F> F realFunction(const char* name)
{
    // RTLD_NEXT searches the objects after this one, so it finds the driver's function and not the
    // wrapper of the same name here, which would call itself without end. Each wrapper keeps the
    // result in a static and looks it up once.
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "pixel counter: the driver has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(found);
}

struct Point2 {
    double x, y;
};

// A convex polygon cut to the box [x0, x1] x [y0, y1]: its area.
double areaInBox(std::vector<Point2> polygon, double x0, double y0, double x1, double y1)
{
    // Cuts the polygon along one side of the box: corners inside stay, and each edge that changes
    // sides adds the point where it crosses. A polygon wholly outside becomes empty, and its area
    // comes out as 0.
    auto cut = [&](auto inside, auto cross) {
        std::vector<Point2> out;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            const bool ina = inside(a), inb = inside(b);
            if (ina)
                out.push_back(a);
            if (ina != inb)
                out.push_back(cross(a, b));
        }
        polygon = std::move(out);
    };
    // The division is by a non-zero number, because cross is called only for an edge with one end
    // on each side of the line, so its two x differ. The same holds for y in atY.
    auto atX = [](double x) {
        return [x](Point2 a, Point2 b) { return Point2 { x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) }; };
    };
    auto atY = [](double y) {
        return [y](Point2 a, Point2 b) { return Point2 { a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y }; };
    };
    // Each cut works on the result of the one before. The triangle (0,0), (4,0), (0,4) in the box
    // [0,2] x [0,2] becomes (0,0), (2,0), (2,2), (0,4) after the x cuts and the full square after
    // the y cuts, with area 4.
    cut([&](Point2 p) { return p.x >= x0; }, atX(x0));
    cut([&](Point2 p) { return p.x <= x1; }, atX(x1));
    cut([&](Point2 p) { return p.y >= y0; }, atY(y0));
    cut([&](Point2 p) { return p.y <= y1; }, atY(y1));
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    // The shoelace sum is negative for clockwise corners, so the sign is dropped and both windings
    // count alike.
    return std::abs(twice) / 2;
}

// The box draws reach: the viewport, cut to the scissor box when it is on.
std::array<double, 4> drawnBox()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    double x0 = viewport[0], y0 = viewport[1], x1 = viewport[0] + viewport[2], y1 = viewport[1] + viewport[3];
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint scissor[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        x0 = std::max(x0, double(scissor[0]));
        y0 = std::max(y0, double(scissor[1]));
        x1 = std::min(x1, double(scissor[0] + scissor[2]));
        y1 = std::min(y1, double(scissor[1] + scissor[3]));
    }
    // A scissor box outside the viewport would give an upper edge below the lower one. With x from
    // 0 to 960 and a scissor starting at 1000, both edges become 1000 and the width is 0.
    return { x0, y0, std::max(x0, x1), std::max(y0, y1) };
}

// The area the triangles of a draw cover, `index(i)` giving the vertex of its i-th element.
template <typename Index> double drawnArea(GLenum mode, GLsizei count, Index index)
{
    // Points and lines count as no area.
    if (mode != GL_TRIANGLES && mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN)
        return 0;
    GLint size = 0, type = 0, stride = 0, buffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &buffer);
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    const uint8_t* base = static_cast<const uint8_t*>(pointer);
    // The length of a client array is unknown, so its vertices pass the range check in window();
    // only buffer copies have a real limit.
    size_t available = SIZE_MAX;
    if (buffer != 0) {
        auto found = counter().buffers.find(GLuint(buffer));
        if (found == counter().buffers.end())
            return 0;
        // With a buffer bound, GL takes the pointer as a byte offset into it.
        const size_t offset = reinterpret_cast<uintptr_t>(pointer);
        if (offset >= found->second.size())
            return 0;
        base = found->second.data() + offset;
        available = found->second.size() - offset;
    }
    const size_t component = type == GL_FLOAT || type == GL_FIXED ? 4 : type == GL_SHORT ? 2 : 1;
    // A stride of 0 means tightly packed: three floats give a step of 12 bytes.
    const size_t step = stride ? size_t(stride) : component * size_t(size);
    auto componentAt = [&](const uint8_t* at, int c) -> double {
        // Coordinates the array leaves out get GL's defaults, z = 0 and w = 1.
        if (c >= size)
            return c == 3 ? 1 : 0;
        at += component * size_t(c);
        switch (type) {
        case GL_FLOAT: {
            float f;
            // Copied byte by byte, as a vertex need not be aligned for its type.
            std::memcpy(&f, at, 4);
            return f;
        }
        case GL_FIXED: {
            int32_t v;
            std::memcpy(&v, at, 4);
            // 16.16 fixed point: 98304 stands for 1.5.
            return v / 65536.0;
        }
        case GL_SHORT: {
            int16_t v;
            std::memcpy(&v, at, 2);
            return v;
        }
        default:
            return double(*reinterpret_cast<const int8_t*>(at));
        }
    };
    GLfloat modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const std::array<double, 4> box = drawnBox();
    // A vertex in window pixels; false behind the eye.
    auto window = [&](size_t vertex, Point2& out) {
        // A vertex that would end past the buffer copy is refused before it is read.
        if (step * vertex + component * size_t(size) > available)
            return false;
        const uint8_t* at = base + step * vertex;
        double v[4] = { componentAt(at, 0), componentAt(at, 1), componentAt(at, 2), componentAt(at, 3) };
        double eye[4], clip[4];
        // GL matrices are stored by column, so row r of column c is at 4 * c + r.
        for (int r = 0; r < 4; ++r)
            eye[r] = modelview[r] * v[0] + modelview[4 + r] * v[1] + modelview[8 + r] * v[2] + modelview[12 + r] * v[3];
        for (int r = 0; r < 4; ++r)
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2]
                + projection[12 + r] * eye[3];
        if (clip[3] <= 1e-9)
            return false;
        // Maps -1..1 to the viewport: 0.5 in one 960 wide starting at 0 gives (0.5 + 1) / 2 * 960
        // = 720.
        out.x = viewport[0] + (clip[0] / clip[3] + 1) / 2 * viewport[2];
        out.y = viewport[1] + (clip[1] / clip[3] + 1) / 2 * viewport[3];
        return true;
    };
    double area = 0;
    auto triangle = [&](GLsizei a, GLsizei b, GLsizei c) {
        std::vector<Point2> corners(3);
        // One refused corner drops the whole triangle; it is not cut at the eye plane.
        if (window(index(a), corners[0]) && window(index(b), corners[1]) && window(index(c), corners[2]))
            area += areaInBox(std::move(corners), box[0], box[1], box[2], box[3]);
    };
    if (mode == GL_TRIANGLES) {
        // Corners left over are ignored, as in GL: 7 elements make 2 triangles.
        for (GLsizei i = 0; i + 2 < count; i += 3)
            triangle(i, i + 1, i + 2);
    } else if (mode == GL_TRIANGLE_STRIP) {
        // Every other triangle of a strip has its winding turned round, which does not matter as
        // areaInBox drops the sign.
        for (GLsizei i = 0; i + 2 < count; ++i)
            triangle(i, i + 1, i + 2);
    } else {
        for (GLsizei i = 1; i + 1 < count; ++i)
            triangle(0, i, i + 1);
    }
    return area;
}

// Clears count apart from the part being drawn.
void add(double area, bool clear = false)
{
    Counter& c = counter();
    // Drawn for the depth only (no colour written): a part of its own, the cheapest pixels.
    GLboolean colours[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
    // A clear skips this query and goes under "clear" whatever the colour mask.
    if (!clear)
        glGetBooleanv(GL_COLOR_WRITEMASK, colours);
    const bool depthOnly = !colours[0] && !colours[1] && !colours[2] && !colours[3];
    qvbench::pixels::Tally& tally = c.tallies[clear ? std::string("clear") : depthOnly ? c.part + "_depth" : c.part];
    if (c.eachDraw) {
        // The wrappers call this before the driver's function, so the state printed is the one the
        // draw will use.
        GLint tex = 0, blend = glIsEnabled(GL_BLEND), t2d = glIsEnabled(GL_TEXTURE_2D), fb = 0;
        GLint depth = glIsEnabled(GL_DEPTH_TEST), alpha = glIsEnabled(GL_ALPHA_TEST);
        GLboolean depthWrites = GL_TRUE;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fb);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        std::fprintf(stderr,
            "pixel counter: %s %.0f pixels (texture %d, texturing %d, blending %d, depth test %d, depth writes %d, "
            "alpha test %d, framebuffer %d)\n",
            clear ? "clear" : c.part.c_str(), area, tex, t2d, blend, depth, int(depthWrites), alpha, fb);
    }
    tally.pixels += area;
    ++tally.calls;
}

} // namespace

namespace qvbench::pixels {

void start()
{
    // The buffer copies and the part name stay: buffers uploaded before the count began are still
    // drawn from.
    counter().tallies.clear();
    counter().on = true;
}

void stop()
{
    // The tallies stay readable until the next start().
    counter().on = false;
}

void setPart(const std::string& part)
{
    counter().part = part;
}

std::map<std::string, Tally> tallies()
{
    return counter().tallies;
}

double total()
{
    // Clears and depth-only draws are in the sum too.
    double sum = 0;
    for (const auto& [part, tally] : counter().tallies)
        sum += tally.pixels;
    return sum;
}

} // namespace qvbench::pixels

// The driver's functions, counted on the way.
extern "C" {

GL_API void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto real = realFunction<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (counter().on)
        add(drawnArea(mode, count, [first](GLsizei i) { return size_t(first + i); }));
    real(mode, first, count);
}

GL_API void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static auto real = realFunction<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    if (counter().on) {
        GLint buffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        const uint8_t* base = static_cast<const uint8_t*>(indices);
        size_t available = SIZE_MAX;
        if (buffer != 0) {
            auto found = counter().buffers.find(GLuint(buffer));
            const size_t offset = reinterpret_cast<uintptr_t>(indices);
            // An unknown buffer or an offset past its end leaves base null; the draw is then not
            // counted but still reaches the driver.
            base = found == counter().buffers.end() || offset >= found->second.size() ? nullptr
                                                                                      : found->second.data() + offset;
            available = base ? found->second.size() - offset : 0;
        }
        const size_t width = type == GL_UNSIGNED_SHORT ? 2 : 1;
        if (base && size_t(count) * width <= available) {
            add(drawnArea(mode, count, [&](GLsizei i) {
                if (width == 2) {
                    uint16_t v;
                    std::memcpy(&v, base + 2 * size_t(i), 2);
                    return size_t(v);
                }
                return size_t(base[i]);
            }));
        }
    }
    real(mode, count, type, indices);
}

GL_API void GL_APIENTRY glClear(GLbitfield mask)
{
    static auto real = realFunction<void (*)(GLbitfield)>("glClear");
    // Clears of depth or stencil alone are not counted.
    if (counter().on && (mask & GL_COLOR_BUFFER_BIT)) {
        // A clear reaches the scissor box (or the whole framebuffer), not the viewport.
        GLint box[4] = { 0, 0, 0, 0 };
        if (glIsEnabled(GL_SCISSOR_TEST))
            glGetIntegerv(GL_SCISSOR_BOX, box);
        else
            glGetIntegerv(GL_VIEWPORT, box); // the frame drawn is the viewport's size here
        add(double(box[2]) * double(box[3]), true);
    }
    real(mask);
}

GL_API void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    static auto real = realFunction<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    // Copied even while counting is off, since a buffer filled then may be drawn after start().
    GLint bound = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    std::vector<uint8_t>& copy = counter().buffers[GLuint(bound)];
    // Without data the store is only allocated, so the copy is zeros of the right size for
    // glBufferSubData to fill.
    copy.assign(size_t(size), 0);
    if (data && size > 0)
        std::memcpy(copy.data(), data, size_t(size));
    real(target, size, data, usage);
}

GL_API void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    static auto real = realFunction<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    GLint bound = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    std::vector<uint8_t>& copy = counter().buffers[GLuint(bound)];
    // GL rejects a range past the end of the store and leaves the data as it was, and so does the
    // copy.
    if (size_t(offset) + size_t(size) <= copy.size() && data && size > 0)
        std::memcpy(copy.data() + offset, data, size_t(size));
    real(target, offset, size, data);
}

#ifdef QV_PIXEL_COUNT_PRELOAD
// Loaded into another program (LD_PRELOAD): counts from the start and, at each read of
// the frame (a headless frame is drawn when it is read), prints what the draws since the
// read before covered, in pixels and in screens of the frame read.
GL_API void GL_APIENTRY glReadPixels(
    GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    static auto real = realFunction<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
    const double drawn = qvbench::pixels::total();
    if (drawn > 0 && width > 1 && height > 1) {
        std::fprintf(stderr, "pixel counter: %.0f pixels drawn before this read of %d x %d (%.2f screens):", drawn,
            width, height, drawn / (double(width) * double(height)));
        for (const auto& [part, tally] : counter().tallies)
            std::fprintf(
                stderr, " %s %.0f in %lu draws;", part.empty() ? "draws" : part.c_str(), tally.pixels, tally.calls);
        std::fprintf(stderr, "\n");
    }
    // The count restarts at every read, also at those of a single row, column or pixel, which
    // print nothing.
    qvbench::pixels::start();
    real(x, y, width, height, format, type, pixels);
}

__attribute__((constructor)) void qvPixelCountPreload()
{
    qvbench::pixels::start();
}
#endif

} // extern "C"
