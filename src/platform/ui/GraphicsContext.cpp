/*
 * Draws paths, images, gradients and text through Cairo into an ARGB bitmap, keeping a stack of
 * graphics states beside Cairo's own save stack. A path is gathered apart from Cairo and replayed
 * when it is filled, stroked or made a clip. Fills, strokes, gradients, images and text go through
 * perform, which adds the state's blend mode, alpha and shadow. Mask clips and transparency layers
 * redirect drawing into Cairo groups, so groups and saves must be closed in reverse order. The
 * bitmap is read back as premultiplied bytes or as a straight-alpha image, and a stack of contexts
 * at the end says which one is current.
 */
#include "platform/ui/GraphicsContext.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShadowBlur.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform {

// Gradient

Gradient::Gradient(std::vector<Color> colors, std::vector<float> locations)
    : m_colors(std::move(colors))
    , m_locations(std::move(locations))
{
    // Keeps one location for each colour, which addGradientStops relies on when it indexes both
    // lists. A list of the wrong length is dropped and the colours are spread evenly: three
    // colours get 0, 0.5 and 1, a single one gets 0.
    if (m_locations.size() != m_colors.size()) {
        m_locations.clear();
        for (size_t i = 0; i < m_colors.size(); ++i)
            m_locations.push_back(m_colors.size() > 1 ? float(i) / float(m_colors.size() - 1) : 0.0f);
    }
}

Ref<Gradient> Gradient::gradientWithGrayComponents(const std::vector<float>& components, std::vector<float> locations)
{
    std::vector<Color> colors;
    // Components come in pairs, a grey level and then its alpha: { 0, 1, 0.5, 0.25 } makes an
    // opaque black and a quarter-opaque mid grey. The bound on i + 1 leaves out an odd value at
    // the end.
    for (size_t i = 0; i + 1 < components.size(); i += 2)
        colors.push_back({ components[i], components[i], components[i], components[i + 1] });
    return makeRef<Gradient>(std::move(colors), std::move(locations));
}

// Context

struct GraphicsContext::Native {
    // The bitmap itself. While a group is open cr draws elsewhere, so the reading methods, which
    // look here, do not see a layer's or a mask clip's drawing until it is closed.
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

// A clip laid on the context: its path in device pixels (as Cairo holds it) and its rule.
struct GraphicsContextClip {
    std::vector<double> points; // the path's elements: type, then its points' x and y
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_WINDING;
    // Compares by value, so two records of the same outline at the same place match in the mask
    // cache even when they were recorded separately.
    bool operator==(const GraphicsContextClip&) const = default;
};

// What saveGState copies on top of Cairo's own saved state. The matrix, the clip and the line
// settings live in Cairo; the values here become Cairo calls when something is drawn.
struct GraphicsContext::State {
    Color fill { 0, 0, 0, 1 };
    Color stroke { 0, 0, 0, 1 };
    // While set, fills use this tile in place of the fill colour; strokes and text keep to their
    // colours.
    Ref<Image> pattern;
    float alpha = 1;
    BlendMode blend = BlendMode::Normal;
    bool shadow = false;
    Point shadowOffset;
    float shadowBlur = 0;
    Color shadowColor;
    TextDrawingMode textMode = TextDrawingMode::Fill;
    // A mask clip draws the rest of this state into a group, masked at its restore.
    bool maskPending = false;
    // Owned by the state whose maskPending is set, and freed at its restore or by the context's
    // destructor.
    cairo_surface_t* mask = nullptr;
    // The matrix in force when the mask was laid. maskRect is in that user space, so later changes
    // to the matrix do not move the mask.
    cairo_matrix_t maskMatrix {};
    Rect maskRect;
    // A transparency layer begun in this state.
    bool layer = false;
    // Every clip in force, outermost first: what Cairo's own clip is made of.
    std::vector<std::shared_ptr<const GraphicsContextClip>> clips;
};

namespace {

cairo_operator_t cairoOperator(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy:
        return CAIRO_OPERATOR_SOURCE;
    // Cairo's IN, OUT and DEST_IN are unbounded: they also change the pixels inside the clip that
    // the shape does not cover.
    case BlendMode::SourceIn:
        return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut:
        return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::XOR:
        return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter:
        return CAIRO_OPERATOR_ADD;
    }
    // Reached by a value outside the enumeration, such as one cast from a number; it draws as
    // normal blending.
    return CAIRO_OPERATOR_OVER;
}

uint8_t premultiplyChannel(uint8_t value, uint8_t alpha)
{
    // Adding 127 before the division rounds to the nearest: 200 at alpha 128 gives 25727 / 255 =
    // 100. At alpha 255 the value comes back unchanged.
    return uint8_t((unsigned(value) * alpha + 127) / 255);
}

// Straight RGBA to Cairo's native-endian premultiplied ARGB.
cairo_surface_t* surfaceFromImage(const Image& image)
{
    // The caller owns the surface returned. The source is read as tightly packed rows of w * 4
    // bytes, so src simply runs on from one row to the next.
    int w = int(image.pixelWidth()), h = int(image.pixelHeight());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* src = image.pixels().data();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x, src += 4) {
            uint8_t a = src[3];
            // Alpha is the top byte of the word, then red, green and blue. Red 255 at alpha 128
            // becomes 0x80800000.
            row[x] = uint32_t(a) << 24 | uint32_t(premultiplyChannel(src[0], a)) << 16
                | uint32_t(premultiplyChannel(src[1], a)) << 8 | premultiplyChannel(src[2], a);
        }
    }
    // The pixels were written directly into memory, so Cairo has to be told before it draws from
    // the surface.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// A surface holding the image's alpha alone (for masks).
cairo_surface_t* alphaSurfaceFromImage(const Image& image)
{
    int w = int(image.pixelWidth()), h = int(image.pixelHeight());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo pads the rows of 8-bit surfaces, so a row is not at y * w: a surface five pixels wide
    // has a stride of 8 bytes.
    int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* src = image.pixels().data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, src += 4)
            data[size_t(y) * size_t(stride) + size_t(x)] = src[3];
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

void addGradientStops(cairo_pattern_t* pattern, const Gradient& gradient)
{
    for (size_t i = 0; i < gradient.colors().size(); ++i) {
        const Color& c = gradient.colors()[i];
        cairo_pattern_add_color_stop_rgba(pattern, gradient.locations()[i], c.red, c.green, c.blue, c.alpha);
    }
}

// The flag tells the contexts made by beginImageContextWithOptions from those pushed by a caller,
// so that endImageContext leaves a pushed one in place. The Ref keeps the context alive while it
// is on the stack.
struct ContextStackEntry {
    Ref<GraphicsContext> context;
    bool imageContext;
};

std::vector<ContextStackEntry>& graphicsContextStack()
{
    static std::vector<ContextStackEntry> s_stack;
    return s_stack;
}

} // namespace

Ref<GraphicsContext> GraphicsContext::bitmapContext(
    uint32_t pixelWidth, uint32_t pixelHeight, float scale, ContextOrigin origin)
{
    return makeRef<GraphicsContext>(pixelWidth, pixelHeight, scale, origin);
}

// A scale that is zero, negative or not finite becomes 1, since later code both multiplies and
// divides by it.
GraphicsContext::GraphicsContext(uint32_t pixelWidth, uint32_t pixelHeight, float scale, ContextOrigin origin)
    : m_native(std::make_unique<Native>())
    , m_pixelWidth(pixelWidth)
    , m_pixelHeight(pixelHeight)
    , m_scale(scale > 0 && std::isfinite(scale) ? scale : 1)
    , m_origin(origin)
    , m_path(Path::path())
{
    QV_ASSERT(pixelWidth <= Image::kMaxImageSide && pixelHeight <= Image::kMaxImageSide, "bitmap context too large");
    m_native->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixelWidth), int(pixelHeight));
    m_native->cr = cairo_create(m_native->surface);
    // User space is in points from here on: at scale 2 the point (10, 10) falls on pixel (20, 20).
    cairo_scale(m_native->cr, m_scale, m_scale);
    // Turns the y axis upwards. With 200 pixels at scale 2, y = 0 maps to (100 - 0) * 2 = 200, the
    // bottom edge, and y = 100 maps to 0, the top.
    if (origin == ContextOrigin::BottomLeft) {
        cairo_translate(m_native->cr, 0, double(pixelHeight) / m_scale);
        cairo_scale(m_native->cr, 1, -1);
    }
    // The bottom state stays for the context's whole life: restoreGState and endTransparencyLayer
    // both stop when it is the only one left, so state() has something to return.
    m_states.push_back(std::make_unique<State>());
}

GraphicsContext::~GraphicsContext()
{
    // A mask still held here belongs to a state that was not restored before the context went
    // away.
    for (auto& state : m_states) {
        if (state->mask)
            cairo_surface_destroy(state->mask);
    }
    cairo_destroy(m_native->cr);
    cairo_surface_destroy(m_native->surface);
}

GraphicsContext::State& GraphicsContext::state()
{
    // States are held by pointer, so this reference survives a later push, but it dangles once its
    // own state is popped.
    return *m_states.back();
}

const GraphicsContext::State& GraphicsContext::state() const
{
    return *m_states.back();
}

// State

void GraphicsContext::saveGState()
{
    auto copy = std::make_unique<State>(state());
    // An open group and its mask stay with the state that started them. A copy that kept them
    // would pop a group that is not its own and free the mask a second time.
    copy->maskPending = false;
    copy->mask = nullptr;
    copy->layer = false;
    m_states.push_back(std::move(copy));
    // Goes in step with the push above, as a restore undoes one of each.
    cairo_save(m_native->cr);
}

void GraphicsContext::restoreGState()
{
    if (m_states.size() < 2)
        return; // unbalanced restores are ignored, as the drawing code may be outside code
    State& top = state();
    cairo_t* cr = m_native->cr;
    if (top.layer)
        endTransparencyLayer();
    if (top.maskPending) {
        // Takes everything drawn since clipToMask and returns drawing to the target that was in
        // use before it.
        cairo_pattern_t* drawn = cairo_pop_group(cr);
        cairo_save(cr);
        cairo_set_matrix(cr, &top.maskMatrix);
        // Set before the translation and scale below: Cairo ties a source to the matrix in force
        // when it is set, so the group stays where it was drawn while the mask is stretched over
        // its rect.
        cairo_set_source(cr, drawn);
        cairo_translate(cr, top.maskRect.origin.x, top.maskRect.origin.y);
        // Makes one unit equal to one mask pixel: a mask 10 pixels wide over a rect 50 wide is
        // scaled by 5.
        cairo_scale(cr, top.maskRect.size.width / cairo_image_surface_get_width(top.mask),
            top.maskRect.size.height / cairo_image_surface_get_height(top.mask));
        // Padded: the mask's edge pixels reach the rect's edges instead of fading out;
        // outside the rect nothing shows.
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(top.mask), cairo_image_surface_get_height(top.mask));
        cairo_clip(cr);
        cairo_pattern_t* mask = cairo_pattern_create_for_surface(top.mask);
        cairo_pattern_set_extend(mask, CAIRO_EXTEND_PAD);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        cairo_restore(cr);
        cairo_pattern_destroy(drawn);
        cairo_surface_destroy(top.mask);
        top.mask = nullptr;
    }
    // Cairo's save was made before the mask's group was opened, so it is undone after the group
    // has been popped and laid.
    m_states.pop_back();
    cairo_restore(cr);
}

// This and the next three act in the current user space: a move by 10 after a scale of 2 shifts
// drawing by 20. A path already gathered is affected too, since its points meet the matrix only
// when it is drawn.
void GraphicsContext::translateCTM(float tx, float ty)
{
    cairo_translate(m_native->cr, tx, ty);
}

void GraphicsContext::scaleCTM(float sx, float sy)
{
    cairo_scale(m_native->cr, sx, sy);
}

void GraphicsContext::rotateCTM(float angle)
{
    cairo_rotate(m_native->cr, angle);
}

void GraphicsContext::concatCTM(const AffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_native->cr, &m);
}

AffineTransform GraphicsContext::getCTM() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_native->cr, &m);
    // Cairo's matrix leads to device pixels, so dividing by the scale takes the constructor's
    // scaling out again. The element order matches the one concatCTM passes in.
    float s = m_scale;
    AffineTransform toPoints { float(m.xx) / s, float(m.yx) / s, float(m.xy) / s, float(m.yy) / s, float(m.x0) / s,
        float(m.y0) / s };
    // In a fresh context 200 pixels high at scale 2, Cairo holds yy = -2 and y0 = 200, which is -1
    // and 100 in points; the second flip turns that into the identity.
    if (m_origin == ContextOrigin::BottomLeft) // the same flip again, back to the origin's own points
        toPoints = toPoints.concat({ 1, 0, 0, -1, 0, float(m_pixelHeight) / s });
    return toPoints;
}

void GraphicsContext::setFillColor(const Color& color)
{
    state().fill = color;
    // Colour and pattern share one role and the later setter wins: applySource would prefer a
    // pattern left here over the new colour.
    state().pattern = nullptr;
}

void GraphicsContext::setStrokeColor(const Color& color)
{
    state().stroke = color;
}

void GraphicsContext::setFillPattern(Ref<Image> tile)
{
    // A null tile brings back the fill colour, which is still kept in the state.
    state().pattern = std::move(tile);
}

void GraphicsContext::setLineWidth(float width)
{
    // Kept by Cairo, so cairo_save and cairo_restore cover it. The width is in user space and is
    // scaled by the matrix in force at the stroke; the text methods also read it back for their
    // outline.
    cairo_set_line_width(m_native->cr, width);
}

void GraphicsContext::setLineCap(LineCap cap)
{
    cairo_set_line_cap(m_native->cr,
        cap == LineCap::Round        ? CAIRO_LINE_CAP_ROUND
            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                     : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineJoin(LineJoin join)
{
    cairo_set_line_join(m_native->cr,
        join == LineJoin::Round       ? CAIRO_LINE_JOIN_ROUND
            : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                      : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setLineDash(float phase, const std::vector<float>& lengths)
{
    std::vector<double> dashes(lengths.begin(), lengths.end());
    // Cairo puts a context with a negative or all-zero dash into an error state for good.
    bool usable = std::all_of(dashes.begin(), dashes.end(), [](double d) { return d >= 0 && std::isfinite(d); })
        && std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
    // An empty list ends up here too, since it has no positive length, and gives a solid line.
    if (!usable)
        dashes.clear();
    cairo_set_dash(m_native->cr, dashes.data(), int(dashes.size()), phase);
}

void GraphicsContext::setAlpha(float alpha)
{
    // NaN would pass straight through clamp, so values that are not finite are caught first and
    // count as opaque.
    state().alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

void GraphicsContext::setBlendMode(BlendMode mode)
{
    state().blend = mode;
}

void GraphicsContext::setShadowWithColor(Point offset, float blur, const Color& color)
{
    State& s = state();
    // A fully clear colour switches the shadow off, which spares later drawings the group and the
    // blur.
    s.shadow = color.alpha > 0;
    s.shadowOffset = offset;
    s.shadowBlur = std::isfinite(blur) ? std::max(blur, 0.0f) : 0.0f;
    s.shadowColor = color;
}

void GraphicsContext::setTextDrawingMode(TextDrawingMode mode)
{
    state().textMode = mode;
}

namespace {

// The coverage of a shaped clip (a rounded card, say) in device pixels from (x, y).
// Cairo scan-converts a shaped clip's outline again for every drawing through it; laid
// as this mask instead, a drawing costs a plain masked copy: the same pixels. Cards
// alike in a list clip to one shape, so the last few masks are kept for the thread.
struct GraphicsClipMask {
    cairo_surface_t* surface = nullptr; // owned by the cache
    int x = 0, y = 0;
};

using GraphicsContextClips = std::vector<std::shared_ptr<const GraphicsContextClip>>;

// An empty result sends the caller back to Cairo's own clip. That happens with no clip, one that
// could not be recorded, one made of plain rectangles, an empty or too large box, or a surface
// that cannot be created.
GraphicsClipMask graphicsShapedClipMask(cairo_t* cr, const GraphicsContextClips& clips)
{
    if (clips.empty() || std::any_of(clips.begin(), clips.end(), [](const auto& clip) { return !clip; }))
        return {};
    // The rectangles themselves are not used: the status says whether the clip is more than a set
    // of rectangles, and a mask is made only then.
    cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(cr);
    bool shaped = rectangles->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE;
    cairo_rectangle_list_destroy(rectangles);
    if (!shaped)
        return {};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Cairo gives the extents in user space, so the matrix is set aside for a moment to get them
    // in device pixels.
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_set_matrix(cr, &matrix);
    x0 = std::floor(x0);
    y0 = std::floor(y0);
    x1 = std::ceil(x1);
    y1 = std::ceil(y1);
    // The limit is on the area, 262144 pixels: a box of 600 by 400 passes and one of 600 by 500
    // does not. The test on the corner keeps the casts to int below in range, and the negated
    // comparison also turns NaN away.
    if (!(x1 > x0 && y1 > y0) || (x1 - x0) * (y1 - y0) > 512.0 * 512.0 || std::abs(x0) > 1e6 || std::abs(y0) > 1e6)
        return {};
    int x = int(x0), y = int(y0), width = int(x1 - x0), height = int(y1 - y0);

    struct Entry {
        GraphicsContextClips clips;
        int x = 0, y = 0, width = 0, height = 0;
        cairo_surface_t* surface = nullptr;
        Entry() = default;
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry()
        {
            if (surface)
                cairo_surface_destroy(surface);
        }
    };
    constexpr size_t kKept = 8;
    thread_local std::vector<std::unique_ptr<Entry>> kept;
    thread_local size_t next = 0;
    // A hit needs the same box and the same clips in the same order. Records shared between states
    // match by pointer before their points are compared, and null records were turned away at the
    // top, so both can be dereferenced.
    for (const auto& entry : kept) {
        if (entry->x == x && entry->y == y && entry->width == width && entry->height == height
            && std::equal(entry->clips.begin(), entry->clips.end(), clips.begin(), clips.end(),
                [](const auto& a, const auto& b) { return a == b || *a == *b; }))
            return { entry->surface, x, y };
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* maskCr = cairo_create(surface);
    // The records are in device pixels, so this brings the corner of the box to the mask's first
    // pixel.
    cairo_translate(maskCr, -x0, -y0);
    // Each cairo_clip narrows the one before it, so the paint at the end covers just the area the
    // clips have in common, with soft edges.
    for (const auto& clip : clips) {
        cairo_new_path(maskCr);
        const std::vector<double>& points = clip->points;
        for (size_t i = 0; i < points.size();) {
            // Reads back what recordClip wrote: a type, then 2 numbers for a move or a line, 6 for
            // a curve and none for a close. The index must advance by exactly that much, or a
            // coordinate would be taken for a type.
            auto type = cairo_path_data_type_t(int(points[i++]));
            switch (type) {
            case CAIRO_PATH_MOVE_TO:
                cairo_move_to(maskCr, points[i], points[i + 1]);
                i += 2;
                break;
            case CAIRO_PATH_LINE_TO:
                cairo_line_to(maskCr, points[i], points[i + 1]);
                i += 2;
                break;
            case CAIRO_PATH_CURVE_TO:
                cairo_curve_to(
                    maskCr, points[i], points[i + 1], points[i + 2], points[i + 3], points[i + 4], points[i + 5]);
                i += 6;
                break;
            case CAIRO_PATH_CLOSE_PATH:
                cairo_close_path(maskCr);
                break;
            }
        }
        cairo_set_fill_rule(maskCr, clip->rule);
        cairo_clip(maskCr);
    }
    cairo_set_source_rgba(maskCr, 0, 0, 0, 1);
    cairo_paint(maskCr);
    cairo_destroy(maskCr);
    cairo_surface_flush(surface);
    // The cache grows to 8 entries with next pointing at the new one, then goes round: the ninth
    // mask replaces slot 0, the tenth slot 1.
    if (kept.size() < kKept)
        kept.push_back(std::make_unique<Entry>());
    Entry& entry = *kept[next];
    next = (next + 1) % kKept;
    // A mask handed out earlier may die here, so callers have to finish with theirs before asking
    // for more.
    if (entry.surface)
        cairo_surface_destroy(entry.surface);
    entry.clips = clips;
    entry.x = x;
    entry.y = y;
    entry.width = width;
    entry.height = height;
    entry.surface = surface;
    return { surface, x, y };
}

// The source laid over what is there through the clip's mask (the clip itself set
// aside meanwhile): user space is device pixels while the source is set up.
template <typename Source>
void graphicsPaintThroughClipMask(cairo_t* cr, const GraphicsClipMask& mask, Source&& setSource)
{
    cairo_save(cr);
    // The mask already carries the clip's coverage. With the clip still in force its edge would
    // count twice: a half-covered pixel would get 0.5 * 0.5 = 0.25 of the source.
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    setSource();
    cairo_mask_surface(cr, mask.surface, mask.x, mask.y);
    cairo_restore(cr);
}

} // namespace

// Drawing with alpha and shadow: the drawing goes into a group first when either is set.

template <typename Draw> void GraphicsContext::perform(Draw&& draw)
{
    cairo_t* cr = m_native->cr;
    const State& s = state();
    // The blend mode lives in the state, so Cairo's operator is set at each drawing. It is in
    // force again after the group below, because cairo_pop_group brings back what cairo_push_group
    // saved.
    cairo_set_operator(cr, cairoOperator(s.blend));
    // Without alpha or shadow the drawing goes straight to the target. Alpha has to apply to the
    // drawing as a whole: put on the parts of a filled and stroked path, it would let the fill
    // show through the stroke.
    if (s.alpha >= 1 && !s.shadow) {
        draw();
        return;
    }
    cairo_push_group(cr);
    // The parts of the drawing are laid over each other plainly; the blend mode meets the target
    // once, when the whole group is painted.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    draw();
    cairo_pattern_t* group = cairo_pop_group(cr);
    // Painted first, so that the drawing lies on top of its own shadow.
    if (s.shadow)
        paintShadowOf(group);
    GraphicsClipMask mask;
    // Masking takes no extra alpha, so this route is for full alpha. A shadow must then be set, as
    // the case with neither has already returned.
    if (s.alpha >= 1 && cairo_get_operator(cr) == CAIRO_OPERATOR_OVER)
        mask = graphicsShapedClipMask(cr, s.clips);
    if (mask.surface) {
        // The group's pattern is in user space: it is moved with the matrix to device pixels.
        cairo_matrix_t userToDevice;
        cairo_get_matrix(cr, &userToDevice);
        graphicsPaintThroughClipMask(cr, mask, [&] {
            cairo_matrix_t patternMatrix;
            cairo_pattern_get_matrix(group, &patternMatrix);
            // A pattern's matrix leads from user space to the pattern. With user space about to be
            // device pixels, each point first goes back through the inverse of the old matrix and
            // then through the pattern's own.
            cairo_matrix_t inverse = userToDevice;
            cairo_matrix_invert(&inverse);
            cairo_matrix_multiply(&patternMatrix, &inverse, &patternMatrix);
            cairo_pattern_set_matrix(group, &patternMatrix);
            cairo_set_source(cr, group);
        });
    } else {
        cairo_set_source(cr, group);
        cairo_paint_with_alpha(cr, s.alpha);
    }
    cairo_pattern_destroy(group);
}

// Takes a popped group's cairo_pattern_t and paints its coverage, moved, blurred and tinted, with
// the operator in force. The group's colours play no part, and the pattern stays the caller's to
// destroy.
void GraphicsContext::paintShadowOf(void* groupPattern)
{
    cairo_t* cr = m_native->cr;
    const State& s = state();
    cairo_surface_t* group = nullptr;
    if (cairo_pattern_get_surface(static_cast<cairo_pattern_t*>(groupPattern), &group) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_surface_flush(group);
    cairo_surface_t* image = cairo_surface_map_to_image(group, nullptr);
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    double offsetX = 0, offsetY = 0;
    // The device offset is the negated place of the group: one whose corner lies at pixel (40, 30)
    // has (-40, -30). Negating it again puts the shadow's mask back in that place.
    cairo_surface_get_device_offset(group, &offsetX, &offsetY);

    // The coverage moved by the offset (whole device pixels), then blurred.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    unsigned char* maskData = cairo_image_surface_get_data(mask);
    int maskStride = cairo_image_surface_get_stride(mask);
    // The offset follows the context's scale but not the current matrix, and a positive y goes
    // down the bitmap for either origin. An offset of (0, 2) at scale 2 gives dy = 4.
    int dx = int(std::lround(s.shadowOffset.x * m_scale)), dy = int(std::lround(s.shadowOffset.y * m_scale));
    // Row by row, the part that has a source pixel apart from the rest: loops the compiler vectorises.
    int from = std::clamp(dx, 0, w), to = std::clamp(w + dx, 0, w);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = maskData + size_t(y) * size_t(maskStride);
        // Row y of the shadow comes from row y - dy of the group: with dy = 4 rows 0 to 3 have no
        // source and stay empty.
        int sy = y - dy;
        if (sy < 0 || sy >= h || from >= to) {
            std::memset(row, 0, size_t(w));
            continue;
        }
        // The pointer is moved back by dx so that source[x] is the group's pixel x - dx. With dx =
        // 3 and w = 10, from is 3 and to is 10, and column 3 reads pixel 0; with dx = -3 the
        // columns run from 0 to 7.
        const auto* source = reinterpret_cast<const uint32_t*>(pixels + size_t(sy) * size_t(stride)) - dx;
        std::memset(row, 0, size_t(from));
        for (int x = from; x < to; ++x)
            row[x] = uint8_t(source[x] >> 24);
        std::memset(row + to, 0, size_t(w - to));
    }
    cairo_surface_unmap_image(group, image);
    // The blur is in points and half of it is passed on in pixels: 6 at scale 2 gives 12 / 2 = 6.
    blurAlphaPlaneRemembered(maskData, w, h, maskStride, s.shadowBlur * m_scale / 2);
    cairo_surface_mark_dirty(mask);

    const Color& c = s.shadowColor;
    GraphicsClipMask clipMask;
    // With other operators Cairo's own clip has to stay in force, since some of them change pixels
    // even where the mask is empty.
    if (cairo_get_operator(cr) == CAIRO_OPERATOR_OVER)
        clipMask = graphicsShapedClipMask(cr, s.clips);
    if (clipMask.surface) {
        // The clip's coverage goes into the shadow's own mask: one masked fill.
        int clipWidth = cairo_image_surface_get_width(clipMask.surface);
        int clipHeight = cairo_image_surface_get_height(clipMask.surface);
        int clipStride = cairo_image_surface_get_stride(clipMask.surface);
        const unsigned char* clipData = cairo_image_surface_get_data(clipMask.surface);
        // The place of the shadow's first pixel within the clip's mask. With the shadow at column
        // 40 and the clip's mask at 44, left is -4 and inside0 is 4, so the first four columns
        // fall outside the clip and are cleared.
        int left = int(std::lround(-offsetX)) - clipMask.x, top = int(std::lround(-offsetY)) - clipMask.y;
        int inside0 = std::clamp(-left, 0, w), inside1 = std::clamp(clipWidth - left, 0, w);
        for (int y = 0; y < h; ++y) {
            unsigned char* row = maskData + size_t(y) * size_t(maskStride);
            int cy = y + top;
            if (cy < 0 || cy >= clipHeight || inside0 >= inside1) {
                std::memset(row, 0, size_t(w));
                continue;
            }
            const unsigned char* coverage = clipData + size_t(cy) * size_t(clipStride) + left;
            std::memset(row, 0, size_t(inside0));
            for (int x = inside0; x < inside1; ++x) {
                // Divides by 255 with rounding but without a division: 255 * 255 gives t = 65153,
                // then (254 + 65153) >> 8 = 255, so full coverage keeps full strength.
                uint32_t t = uint32_t(row[x]) * coverage[x] + 0x80;
                row[x] = uint8_t(((t >> 8) + t) >> 8);
            }
            std::memset(row + inside1, 0, size_t(w - inside1));
        }
        cairo_surface_mark_dirty(mask);
        graphicsPaintThroughClipMask(cr, { mask, int(std::lround(-offsetX)), int(std::lround(-offsetY)) },
            [&] { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * s.alpha); });
        cairo_surface_destroy(mask);
        return;
    }
    cairo_save(cr);
    // The mask and its place are already in device pixels, so the user's matrix must not be
    // applied to them.
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * s.alpha);
    cairo_mask_surface(cr, mask, -offsetX, -offsetY);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

void GraphicsContext::beginTransparencyLayer()
{
    saveGState();
    State& s = state();
    // Marks the state that owns the group, so that endTransparencyLayer can find it beneath states
    // saved later.
    s.layer = true;
    // Opened after the save, so that the end can pop the group first and then undo the save.
    cairo_push_group(m_native->cr);
    // Inside the layer: drawn plainly; the outer alpha, shadow and blend apply at the end.
    s.alpha = 1;
    s.shadow = false;
    s.blend = BlendMode::Normal;
}

void GraphicsContext::endTransparencyLayer()
{
    // The state that began the layer may have been saved over; restore down to it.
    while (m_states.size() > 1 && !state().layer)
        restoreGState();
    if (m_states.size() < 2)
        return;
    // Undoes the begin in reverse: the group, the state, Cairo's save. From here state() is the
    // outer state, whose alpha, shadow and blend mode apply to the layer as a whole.
    cairo_pattern_t* layer = cairo_pop_group(m_native->cr);
    m_states.pop_back();
    cairo_restore(m_native->cr);
    // Composite the layer with the state in force where it began.
    cairo_t* cr = m_native->cr;
    const State& s = state();
    cairo_save(cr);
    cairo_set_operator(cr, cairoOperator(s.blend));
    if (s.shadow)
        paintShadowOf(layer);
    cairo_set_source(cr, layer);
    cairo_paint_with_alpha(cr, s.alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(layer);
}

// Paths

void GraphicsContext::beginPath()
{
    // Replaces the path object and forgets what was gathered; Cairo's own current path is not
    // involved until replayPath.
    m_path = Path::path();
}

void GraphicsContext::moveToPoint(Point p)
{
    m_path->moveToPoint(p);
}

void GraphicsContext::addLineToPoint(Point p)
{
    m_path->addLineToPoint(p);
}

void GraphicsContext::addCurveToPoint(Point c1, Point c2, Point end)
{
    m_path->addCurveToPoint(c1, c2, end);
}

void GraphicsContext::addQuadCurveToPoint(Point c, Point end)
{
    m_path->addQuadCurveToPoint(c, end);
}

void GraphicsContext::addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise)
{
    m_path->addArc(center, radius, startAngle, endAngle, clockwise);
}

void GraphicsContext::addRect(const Rect& rect)
{
    m_path->addRect(rect);
}

void GraphicsContext::addEllipseInRect(const Rect& rect)
{
    m_path->addEllipseInRect(rect);
}

void GraphicsContext::addRoundedRect(const Rect& rect, float radius)
{
    m_path->addRoundedRect(rect, radius);
}

void GraphicsContext::addPath(const Path& path)
{
    m_path->addPath(path);
}

void GraphicsContext::closePath()
{
    m_path->closeSubpath();
}

bool GraphicsContext::pathContainsPoint(Point p, PathFillRule rule) const
{
    // Tests p against the points as they were added, so the matrix plays no part, and leaves the
    // path in place for drawing.
    return m_path->containsPoint(p, rule);
}

// Hands the gathered points to Cairo, where the matrix in force now, not the one when they were
// added, places them. The current path is cleared first, or leftover elements would join the
// shape.
void GraphicsContext::replayPath(const Path& path)
{
    cairo_t* cr = m_native->cr;
    cairo_new_path(cr);
    for (const Path::Element& e : path.elements()) {
        switch (e.kind) {
        case Path::Element::Kind::Move:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Element::Kind::Line:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Element::Kind::Curve:
            cairo_curve_to(
                cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            break;
        case Path::Element::Kind::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

void GraphicsContext::applySource(bool stroke)
{
    cairo_t* cr = m_native->cr;
    const State& s = state();
    if (!stroke && s.pattern) {
        cairo_surface_t* tile = surfaceFromImage(*s.pattern);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        // Leads from points to tile pixels: at x = 32 a tile of scale 2 is at its pixel 64, so one
        // 64 pixels wide repeats every 32 points. The tiling counts from the user-space origin,
        // not from the shape's corner.
        cairo_matrix_init_scale(&m, s.pattern->scale(), s.pattern->scale());
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr, pattern);
        // Cairo's source holds its own reference to the pattern, and the pattern to the tile, so
        // both can be released here.
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(tile);
        return;
    }
    const Color& c = stroke ? s.stroke : s.fill;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void GraphicsContext::drawPath(PathDrawingMode mode)
{
    // Drawing uses the path up: the context is left with a new empty one, and the local Ref keeps
    // the old one alive for the lambda.
    Ref<Path> path = std::exchange(m_path, Path::path());
    bool fill = mode != PathDrawingMode::Stroke;
    bool stroke = mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke
        || mode == PathDrawingMode::EvenOddFillStroke;
    bool evenOdd = mode == PathDrawingMode::EvenOddFill || mode == PathDrawingMode::EvenOddFillStroke;
    cairo_t* cr = m_native->cr;
    perform([&] {
        replayPath(*path);
        if (fill) {
            cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            applySource(false);
            // A plain fill clears Cairo's path, so it is preserved when a stroke follows. The
            // stroke comes second and its inner half lies over the fill.
            if (stroke)
                cairo_fill_preserve(cr);
            else
                cairo_fill(cr);
        }
        if (stroke) {
            applySource(true);
            cairo_stroke(cr);
        }
    });
}

void GraphicsContext::fillPath(PathFillRule rule)
{
    drawPath(rule == PathFillRule::EvenOdd ? PathDrawingMode::EvenOddFill : PathDrawingMode::Fill);
}

void GraphicsContext::strokePath()
{
    drawPath(PathDrawingMode::Stroke);
}

void GraphicsContext::clip(PathFillRule rule)
{
    Ref<Path> path = std::exchange(m_path, Path::path());
    replayPath(*path);
    cairo_set_fill_rule(
        m_native->cr, rule == PathFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Has to come after the fill rule is set, which it reads, and before cairo_clip, which clears
    // the path it copies.
    recordClip();
    cairo_clip(m_native->cr);
}

// The clip about to be laid (Cairo's current path and fill rule), kept in device pixels.
void GraphicsContext::recordClip()
{
    cairo_t* cr = m_native->cr;
    auto record = std::make_shared<GraphicsContextClip>();
    record->rule = cairo_get_fill_rule(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Cairo gives a copied path in user space. Under the identity matrix that is device pixels, so
    // clips laid under different matrices can be compared and replayed together.
    cairo_identity_matrix(cr);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_set_matrix(cr, &matrix);
    // An element's length counts its header: a curve has length 4, the header and three points,
    // and is stored as seven numbers.
    for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& header = path->data[i];
        record->points.push_back(double(header.header.type));
        for (int j = 1; j < header.header.length; ++j) {
            record->points.push_back(path->data[i + j].point.x);
            record->points.push_back(path->data[i + j].point.y);
        }
    }
    if (path->status != CAIRO_STATUS_SUCCESS)
        record = nullptr; // not known: no mask stands for the clip
    cairo_path_destroy(path);
    // The list belongs to the current state, so a restore drops the record together with Cairo's
    // clip. A null record is pushed as well, because leaving it out would make the mask too wide.
    state().clips.push_back(std::move(record));
}

void GraphicsContext::clipToRect(const Rect& rect)
{
    cairo_t* cr = m_native->cr;
    // The rectangle goes straight to Cairo's path, so a path being gathered with addLineToPoint
    // and the like survives this call, unlike with clip.
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    recordClip();
    cairo_clip(cr);
}

void GraphicsContext::clipToMask(const Rect& rect, const Image& mask)
{
    // restoreGState is what lays the masked group down, and it does not pop the bottom state, so a
    // mask laid there would keep its drawing from reaching the bitmap.
    QV_ASSERT(m_states.size() > 1, "a mask clip needs a saved graphics state to end it");
    State& s = state();
    if (s.maskPending) {
        // A second mask in one state: finish the first into its own group.
        restoreGState();
        saveGState();
    }
    State& top = state();
    top.maskPending = true;
    top.mask = alphaSurfaceFromImage(mask);
    top.maskRect = rect;
    cairo_get_matrix(m_native->cr, &top.maskMatrix);
    // Later drawing in this state lands in the group, and restoreGState lays it down through the
    // mask. The mask is a copy of the image's alpha, so the image itself is not needed until then.
    cairo_push_group(m_native->cr);
}

// Shapes

void GraphicsContext::clearRect(const Rect& rect)
{
    cairo_t* cr = m_native->cr;
    cairo_save(cr);
    // Goes past perform, so the state's alpha, shadow and blend mode are ignored, while the clip
    // and the matrix still apply. Inside a layer only the layer is cleared.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void GraphicsContext::fillRect(const Rect& rect)
{
    // Here and in the three methods below, a path gathered so far is thrown away, and the context
    // is left with an empty one.
    beginPath();
    addRect(rect);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect& rect)
{
    beginPath();
    addRect(rect);
    strokePath();
}

void GraphicsContext::fillEllipseInRect(const Rect& rect)
{
    beginPath();
    addEllipseInRect(rect);
    fillPath();
}

void GraphicsContext::strokeEllipseInRect(const Rect& rect)
{
    beginPath();
    addEllipseInRect(rect);
    strokePath();
}

// Gradients

namespace {

// A gradient under a shaped clip (a rounded card, say) costs the rasteriser a general
// composite for every row the clip's edge crosses. Drawn first into a bitmap of the
// clip's pixel box, unclipped, it is laid through the clip as a plain bitmap instead:
// the same pixels. Only where the gradient covers that whole box (its band holds every
// pixel the clip reaches) and is laid over what is there. False: not drawn here.
bool paintGradientThroughShapedClip(cairo_t* cr, const GraphicsContextClips& clips, cairo_pattern_t* pattern,
    Point start, Point end, bool before, bool after)
{
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return false;
    cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(cr);
    bool shaped = rectangles->status == CAIRO_STATUS_CLIP_NOT_REPRESENTABLE;
    cairo_rectangle_list_destroy(rectangles);
    if (!shaped)
        return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    double px0 = HUGE_VAL, py0 = HUGE_VAL, px1 = -HUGE_VAL, py1 = -HUGE_VAL;
    // Under a rotation any corner can become the outermost one, so the pixel box is taken from all
    // four.
    for (auto [x, y] : { std::pair { x0, y0 }, { x1, y0 }, { x0, y1 }, { x1, y1 } }) {
        cairo_user_to_device(cr, &x, &y);
        px0 = std::min(px0, std::floor(x));
        py0 = std::min(py0, std::floor(y));
        px1 = std::max(px1, std::ceil(x));
        py1 = std::max(py1, std::ceil(y));
    }
    if (!(px1 > px0 && py1 > py0) || (px1 - px0) * (py1 - py0) > 1024.0 * 1024.0)
        return false; // nothing to draw, or a large box where the rows' cost matters less than a copy
    // The length must not be zero, as it is divided by next; drawLinearGradient checks that before
    // calling.
    double dx = end.x - start.x, dy = end.y - start.y, length = std::hypot(dx, dy);
    double ux = dx / length, uy = dy / length;
    for (auto [x, y] : { std::pair { px0, py0 }, { px1, py0 }, { px0, py1 }, { px1, py1 } }) {
        cairo_device_to_user(cr, &x, &y);
        // The distance of a corner along the gradient's axis. The band is convex, so a box with
        // its corners inside lies inside it. For a gradient from x = 0 to 100, a corner at x = 120
        // gives 120 and is refused unless the end colour extends.
        double along = (x - start.x) * ux + (y - start.y) * uy;
        if ((!before && along < 0) || (!after && along > length))
            return false;
    }
    if (GraphicsClipMask mask = graphicsShapedClipMask(cr, clips); mask.surface) {
        // The gradient itself through the clip's mask, in device pixels: no bitmap between.
        cairo_matrix_t userToDevice, patternMatrix;
        cairo_get_matrix(cr, &userToDevice);
        cairo_pattern_get_matrix(pattern, &patternMatrix);
        graphicsPaintThroughClipMask(cr, mask, [&] {
            cairo_matrix_t inverse = userToDevice, fromDevice;
            cairo_matrix_invert(&inverse);
            // The combined matrix takes a device pixel back to user space and then into the
            // gradient, since user space is device pixels while the mask is painted.
            cairo_matrix_multiply(&fromDevice, &inverse, &patternMatrix);
            cairo_pattern_set_matrix(pattern, &fromDevice);
            cairo_set_source(cr, pattern);
        });
        cairo_pattern_set_matrix(pattern, &patternMatrix);
        return true;
    }
    // Comes into play when no mask was made, for instance with a box of 800 by 600 pixels: over
    // the mask's limit of 512 by 512 but under the 1024 by 1024 here.
    cairo_surface_t* box = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(px1 - px0), int(py1 - py0));
    if (cairo_surface_status(box) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(box);
        return false;
    }
    cairo_t* boxCr = cairo_create(box);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Cairo applies the transformation added last first, so a point goes through the context's
    // matrix and then moves by the box's corner: device column px0 becomes column 0.
    cairo_translate(boxCr, -px0, -py0);
    cairo_transform(boxCr, &matrix);
    cairo_set_source(boxCr, pattern);
    cairo_paint(boxCr);
    cairo_destroy(boxCr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, box, px0, py0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(box);
    return true;
}

} // namespace

void GraphicsContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, uint32_t options)
{
    cairo_t* cr = m_native->cr;
    bool before = options & GradientDrawsBeforeStartLocation, after = options & GradientDrawsAfterEndLocation;
    perform([&] {
        cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        addGradientStops(pattern, gradient);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        // The end colours reach past the ends only where asked: the band between
        // the perpendiculars through the ends, opened on the extended sides.
        float dx = end.x - start.x, dy = end.y - start.y, length = std::hypot(dx, dy);
        cairo_new_path(cr);
        // Start and end at the same point give no direction, so with length 0 none of the branches
        // draws anything.
        if (length > 0 && paintGradientThroughShapedClip(cr, state().clips, pattern, start, end, before, after)) {
            cairo_pattern_destroy(pattern);
            return;
        }
        if (length > 0 && !(before && after)) {
            constexpr float kFar = 1e6f;
            float ux = dx / length, uy = dy / length, vx = -uy, vy = ux;
            // The band's extent along the axis. From (0, 0) to (100, 0) with only the start
            // extended, a0 is -1000000 and a1 is 100, so the filled shape stops at x = 100 and
            // reaches far up and down.
            float a0 = before ? -kFar : 0, a1 = after ? kFar : length;
            cairo_move_to(cr, start.x + ux * a0 + vx * kFar, start.y + uy * a0 + vy * kFar);
            cairo_line_to(cr, start.x + ux * a1 + vx * kFar, start.y + uy * a1 + vy * kFar);
            cairo_line_to(cr, start.x + ux * a1 - vx * kFar, start.y + uy * a1 - vy * kFar);
            cairo_line_to(cr, start.x + ux * a0 - vx * kFar, start.y + uy * a0 - vy * kFar);
            cairo_close_path(cr);
            cairo_fill(cr);
        } else if (length > 0) {
            // With both sides extended there is no edge to cut at, and the paint fills whatever
            // the clip lets through.
            cairo_paint(cr);
        }
        cairo_pattern_destroy(pattern);
    });
}

namespace {

// Radial gradients in Cairo pick, for each pixel, the largest t whose circle
// c(t) = c0 + t (c1 - c0), r(t) = r0 + t (r1 - r0) passes through it (with r(t) >= 0),
// looking at every t (pad) or at 0..1 only (none). The one-sided extensions are built
// from the padded gradient and masks over the same circles, taken at two other values
// of t so that a hard stop can sit at t = 0 or t = 1.
struct RadialGradientCircles {
    double x0, y0, r0, x1, y1, r1;

    double x(double t) const { return x0 + t * (x1 - x0); }
    double y(double t) const { return y0 + t * (y1 - y0); }
    double r(double t) const { return r0 + t * (r1 - r0); }
    // The same circles from t = from to t = to.
    cairo_pattern_t* pattern(double from, double to) const
    {
        // A radius worked out to be zero at the far end can come out slightly negative through
        // rounding, so it is held at zero.
        return cairo_pattern_create_radial(
            x(from), y(from), std::max(r(from), 0.0), x(to), y(to), std::max(r(to), 0.0));
    }
};

// Opaque where the largest t through the pixel is at least `edge` (0 or 1), clear
// below it; reversed, the other way round. Null when no pixel can fall on the clear
// side (no circle of positive radius lies there).
cairo_pattern_t* radialStepMask(const RadialGradientCircles& circles, double edge, bool opaqueAbove)
{
    double dr = circles.r1 - circles.r0;
    double from = edge, to = edge;
    // With radii 10 and 30, dr is 20 and the radius reaches 0 at t = -0.5, so the circles run from
    // -0.5 to 1. If the first radius is 0 and the second larger, from is zero and there is no
    // clear side.
    if (edge == 0) {
        // Circles before t = 0 have positive radius down to r(t) = 0.
        from = (dr > 0) ? std::max(-1.0, -circles.r0 / dr) : -1.0;
        to = 1;
        if (from >= 0)
            return nullptr;
    } else {
        // With radii 30 and 10 the circles shrink to nothing at 30 / 20 = 1.5, so they run from 0
        // to 1.5. A second radius of 0 gives to = 1: nothing lies past the end.
        to = (dr < 0) ? std::min(2.0, circles.r0 / -dr) : 2.0;
        from = 0;
        if (to <= 1)
            return nullptr;
    }
    cairo_pattern_t* mask = circles.pattern(from, to);
    // Where the edge falls between the mask's own ends: for a run from -0.5 to 1 and an edge at 0
    // that is 0.5 / 1.5, a third. Two stops at this same offset make the step hard.
    double at = (edge - from) / (to - from);
    double below = opaqueAbove ? 0 : 1, above = opaqueAbove ? 1 : 0;
    cairo_pattern_add_color_stop_rgba(mask, 0, 0, 0, 0, below);
    cairo_pattern_add_color_stop_rgba(mask, at, 0, 0, 0, below);
    cairo_pattern_add_color_stop_rgba(mask, at, 0, 0, 0, above);
    cairo_pattern_add_color_stop_rgba(mask, 1, 0, 0, 0, above);
    cairo_pattern_set_extend(mask, CAIRO_EXTEND_PAD);
    return mask;
}

void paintMaskedRadial(cairo_t* cr, cairo_pattern_t* source, cairo_pattern_t* mask)
{
    cairo_set_source(cr, source);
    // A null mask means there is nothing to cut away, so the source is painted whole.
    if (mask)
        cairo_mask(cr, mask);
    else
        cairo_paint(cr);
}

} // namespace

void GraphicsContext::drawRadialGradient(
    const Gradient& gradient, Point startCenter, float startRadius, Point endCenter, float endRadius, uint32_t options)
{
    cairo_t* cr = m_native->cr;
    bool before = options & GradientDrawsBeforeStartLocation, after = options & GradientDrawsAfterEndLocation;
    RadialGradientCircles circles { startCenter.x, startCenter.y, std::max(startRadius, 0.0f), endCenter.x, endCenter.y,
        std::max(endRadius, 0.0f) };
    perform([&] {
        cairo_pattern_t* pattern = circles.pattern(0, 1);
        addGradientStops(pattern, gradient);
        // A one-sided gradient also starts out padded on both sides; the masks below then cut off
        // the side that was not asked for.
        cairo_pattern_set_extend(pattern, (before || after) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        // Both extensions or neither are what Cairo's two extend modes give by themselves, so no
        // masks are needed.
        if (before == after) {
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
            cairo_pattern_destroy(pattern);
            return;
        }
        // Pieces with binary masks over disjoint parts, put together before they meet
        // the blend mode.
        cairo_operator_t blend = cairo_get_operator(cr);
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        if (after) {
            // The largest t is the answer wherever it is at least 0.
            cairo_pattern_t* mask = radialStepMask(circles, 0, true);
            paintMaskedRadial(cr, pattern, mask);
            if (mask)
                cairo_pattern_destroy(mask);
        } else {
            // Where the largest t is at most 1 it is the answer.
            cairo_pattern_t* notBeyond = radialStepMask(circles, 1, false);
            // If the mask is null, no circle of positive radius lies past the end and this one
            // paint is the whole answer.
            paintMaskedRadial(cr, pattern, notBeyond);
            double dx = circles.x1 - circles.x0, dy = circles.y1 - circles.y0, dr = circles.r1 - circles.r0;
            if (notBeyond && dx * dx + dy * dy > dr * dr) {
                // Past the end the circles can pass a pixel twice (they slide faster than
                // they grow): there the smaller t counts if it is at most 1. The gradient
                // turned around picks the smaller t; a mask keeps it where it is at most 1.
                RadialGradientCircles reversed { circles.x1, circles.y1, circles.r1, circles.x0, circles.y0,
                    circles.r0 };
                cairo_pattern_t* turned = reversed.pattern(0, 1);
                // The turned gradient counts from the other end, so a stop at 0.25 moves to 0.75.
                // Going from last to first also keeps two stops at one location in the right
                // order, as Cairo sorts equal offsets by when they were added.
                for (size_t i = gradient.colors().size(); i-- > 0;) {
                    const Color& c = gradient.colors()[i];
                    cairo_pattern_add_color_stop_rgba(
                        turned, 1 - gradient.locations()[i], c.red, c.green, c.blue, c.alpha);
                }
                cairo_pattern_set_extend(turned, CAIRO_EXTEND_PAD);
                // In the turned gradient t is 1 minus the old t, so at least 0 here means at most
                // 1 there.
                cairo_pattern_t* smallerInRange = radialStepMask(reversed, 0, true);
                // The opposite of notBeyond over the same circles and edge. It is null in the same
                // cases, so inside this branch it can be used and destroyed without a check.
                cairo_pattern_t* beyond = radialStepMask(circles, 1, true);
                cairo_push_group(cr);
                paintMaskedRadial(cr, turned, smallerInRange);
                // The two masks have to be combined: the inner group applies the first, and this
                // paints that group through the second.
                cairo_pop_group_to_source(cr);
                cairo_mask(cr, beyond);
                cairo_pattern_destroy(turned);
                if (smallerInRange)
                    cairo_pattern_destroy(smallerInRange);
                cairo_pattern_destroy(beyond);
            }
            if (notBeyond)
                cairo_pattern_destroy(notBeyond);
        }
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, blend);
        cairo_paint(cr);
        cairo_pattern_destroy(pattern);
    });
}

// Images

namespace {

// The pixels of a part of an image (whole pixels), so that filtering at its edges
// repeats its own edge instead of blending in its neighbours.
Ref<Image> graphicsCropImage(const Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    // Rounding in the caller can ask for a pixel past the edge, so the far sides are held to the
    // image. A part with nothing left gives null, which drawStretchedImage skips.
    x1 = std::min(x1, image.pixelWidth());
    y1 = std::min(y1, image.pixelHeight());
    if (x1 <= x0 || y1 <= y0)
        return nullptr;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(x1 - x0) * (y1 - y0) * 4);
    for (uint32_t y = y0; y < y1; ++y) {
        // Rows are found by the image's own row length, while the copy is packed tightly as the
        // new image's pixels.
        const uint8_t* row = image.pixels().data() + size_t(y) * image.bytesPerRow();
        pixels.insert(pixels.end(), row + size_t(x0) * 4, row + size_t(x1) * 4);
    }
    return makeRef<Image>(x1 - x0, y1 - y0, std::move(pixels), image.scale());
}

} // namespace

// Nine parts: the caps at their own size, the stretched point between them filling the rest.
void GraphicsContext::drawStretchedImage(const Rect& rect, const Image& image)
{
    Size size = { float(image.pixelWidth()) / image.scale(), float(image.pixelHeight()) / image.scale() };
    // Source and destination edges along one axis: cap, one stretched point, cap.
    auto edges = [](float cap, float source, float dest, float out[2][4]) {
        // Without a cap, or with one that leaves no room for the stretched point, the first and
        // last spans are empty and the middle one takes the whole axis.
        if (cap <= 0 || cap + 1 > source) {
            float s[4] = { 0, 0, source, source }, d[4] = { 0, 0, dest, dest };
            std::copy(s, s + 4, out[0]);
            std::copy(d, d + 4, out[1]);
            return;
        }
        // The far cap gives way when space is short. With cap 10 and source 21, a destination of
        // 100 gives the edges 0, 10, 90, 100; one of 15 gives 0, 10, 10, 15, where the stretched
        // middle vanishes.
        float trailing = std::min(source - cap - 1, std::max(dest - cap, 0.0f));
        float s[4] = { 0, cap, cap + 1, source }, d[4] = { 0, std::min(cap, dest), dest - trailing, dest };
        std::copy(s, s + 4, out[0]);
        std::copy(d, d + 4, out[1]);
    };
    float xs[2][4], ys[2][4];
    edges(image.leftCapWidth(), size.width, rect.size.width, xs);
    edges(image.topCapHeight(), size.height, rect.size.height, ys);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sx0 = xs[0][i], sx1 = xs[0][i + 1], dx0 = xs[1][i], dx1 = xs[1][i + 1];
            float sy0 = ys[0][j], sy1 = ys[0][j + 1], dy0 = ys[1][j], dy1 = ys[1][j + 1];
            // Empty spans are left out here, both those of an axis without caps and those squeezed
            // to nothing.
            if (sx1 <= sx0 || sy1 <= sy0 || dx1 <= dx0 || dy1 <= dy0)
                continue;
            // Edges are in points and are rounded to pixels. Neighbouring parts round the same
            // value, so they meet without a gap or an overlap.
            float scale = image.scale();
            Ref<Image> part
                = graphicsCropImage(image, uint32_t(std::lround(sx0 * scale)), uint32_t(std::lround(sy0 * scale)),
                    uint32_t(std::lround(sx1 * scale)), uint32_t(std::lround(sy1 * scale)));
            if (!part)
                continue;
            Rect target = Rect::make(rect.origin.x + dx0, rect.origin.y + dy0, dx1 - dx0, dy1 - dy0);
            // The save is there for the clip: the restore takes it off again, or the next part
            // would be cut to this one's cell.
            saveGState();
            clipToRect(target);
            drawImage(target, *part);
            restoreGState();
        }
    }
}

void GraphicsContext::drawImage(const Rect& rect, const Image& image, bool flipped)
{
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return;
    if (image.isStretchable()) {
        saveGState();
        if (flipped) {
            // Mirrors about the rect's middle: with y = 10 and height 20 the move is 40, so 10
            // goes to 30 and 30 to 10, and the image stays in its rect.
            translateCTM(0, 2 * rect.origin.y + rect.size.height);
            scaleCTM(1, -1);
        }
        drawStretchedImage(rect, image);
        restoreGState();
        return;
    }
    cairo_t* cr = m_native->cr;
    perform([&] {
        cairo_surface_t* surface = surfaceFromImage(image);
        cairo_save(cr);
        cairo_translate(cr, rect.origin.x, rect.origin.y);
        if (flipped) {
            cairo_translate(cr, 0, rect.size.height);
            cairo_scale(cr, 1, -1);
        }
        // One unit becomes one image pixel, so the image is stretched to the rect whatever its own
        // scale is.
        cairo_scale(cr, rect.size.width / image.pixelWidth(), rect.size.height / image.pixelHeight());
        cairo_set_source_surface(cr, surface, 0, 0);
        // Filtering at the border repeats the edge pixels; by default Cairo would blend them with
        // the transparent outside.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, image.pixelWidth(), image.pixelHeight());
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
    });
}

void GraphicsContext::drawTiledImage(const Rect& rect, const Image& image)
{
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return;
    cairo_t* cr = m_native->cr;
    perform([&] {
        cairo_surface_t* surface = surfaceFromImage(image);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, image.scale(), image.scale());
        // The move is applied before the scale, so tiles count from the rect's corner: with the
        // corner at x = 10 and scale 2, x = 10 reads pixel 0 and x = 26 pixel 32. A fill pattern
        // counts from the user-space origin instead.
        cairo_matrix_translate(&m, -rect.origin.x, -rect.origin.y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr, pattern);
        cairo_new_path(cr);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
    });
}

// Text

Size GraphicsContext::drawText(
    const std::string& text, const Font& font, const Rect& rect, TextAlignment alignment, LineBreakMode lineBreakMode)
{
    const State& s = state();
    TextStyle style;
    style.alignment = alignment;
    style.lineBreakMode = lineBreakMode;
    bool fill = s.textMode != TextDrawingMode::Stroke, stroke = s.textMode != TextDrawingMode::Fill;
    // Text takes the fill colour even while a fill pattern is set.
    style.color = fill ? s.fill : Color {};
    // The outline gets half of the current line width, 1.5 for a width of 3, or 0 when the text is
    // not stroked.
    style.outlineWidth = stroke ? float(cairo_get_line_width(m_native->cr)) / 2 : 0;
    style.outlineColor = s.stroke;
    Size drawn;
    // perform calls the drawing once on either of its routes and before it returns, so the size is
    // set by the time it is handed back.
    perform([&] { drawn = TextEngine::drawTextInContext(m_native->cr, text, font, rect, style); });
    return drawn;
}

Size GraphicsContext::drawAttributedText(const AttributedText& text, const Font& baseFont, const Rect& rect,
    TextAlignment alignment, LineBreakMode lineBreakMode)
{
    const State& s = state();
    TextStyle style;
    style.alignment = alignment;
    style.lineBreakMode = lineBreakMode;
    bool fill = s.textMode != TextDrawingMode::Stroke, stroke = s.textMode != TextDrawingMode::Fill;
    style.color = fill ? s.fill : Color {};
    // Has to be read here from Cairo, as the state holds no line width of its own; keep it in step
    // with drawText.
    style.outlineWidth = stroke ? float(cairo_get_line_width(m_native->cr)) / 2 : 0;
    style.outlineColor = s.stroke;
    Size drawn;
    perform([&] { drawn = TextEngine::drawAttributedTextInContext(m_native->cr, text, baseFont, rect, style); });
    return drawn;
}

// Results

std::vector<uint8_t> GraphicsContext::premultipliedRGBA() const
{
    // Finishes any drawing Cairo still has pending, so that the memory read below is up to date.
    cairo_surface_flush(m_native->surface);
    const unsigned char* data = cairo_image_surface_get_data(m_native->surface);
    int stride = cairo_image_surface_get_stride(m_native->surface);
    std::vector<uint8_t> out(size_t(m_pixelWidth) * m_pixelHeight * 4);
    uint8_t* dst = out.data();
    for (uint32_t y = 0; y < m_pixelHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (uint32_t x = 0; x < m_pixelWidth; ++x, dst += 4) {
            // Taking the channels out by shifts gives R, G, B, A bytes whatever the machine's byte
            // order. The rows are packed without padding.
            uint32_t p = row[x];
            dst[0] = uint8_t(p >> 16);
            dst[1] = uint8_t(p >> 8);
            dst[2] = uint8_t(p);
            dst[3] = uint8_t(p >> 24);
        }
    }
    return out;
}

void GraphicsContext::copyPremultipliedRGBA(
    uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t outStride) const
{
    cairo_surface_flush(m_native->surface);
    const unsigned char* data = cairo_image_surface_get_data(m_native->surface);
    int stride = cairo_image_surface_get_stride(m_native->surface);
    // The part is cut to the bitmap, and out stands for pixel (x, y). Places beyond the right or
    // bottom edge are not written, so the buffer keeps what it had there.
    uint32_t x1 = std::min(m_pixelWidth, x + width), y1 = std::min(m_pixelHeight, y + height);
    for (uint32_t row = y; row < y1; ++row) {
        const auto* source = reinterpret_cast<const uint32_t*>(data + size_t(row) * size_t(stride));
        uint8_t* dst = out + size_t(row - y) * outStride;
        // ARGB words to R, G, B, A bytes: red and blue trade places (a loop the compiler
        // turns into vector code).
        for (uint32_t column = x; column < x1; ++column, dst += 4) {
            uint32_t p = source[column];
            // The word 0x80112233, alpha 80 and red 11, becomes 0x80332211, which a little-endian
            // machine stores as 11 22 33 80: red, green, blue, alpha. A big-endian one needs the
            // swap below.
            uint32_t bytes = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
            if constexpr (std::endian::native == std::endian::big)
                bytes = __builtin_bswap32(bytes);
            std::memcpy(dst, &bytes, 4);
        }
    }
}

Ref<Image> GraphicsContext::makeImage() const
{
    std::vector<uint8_t> pixels = premultipliedRGBA();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        uint8_t a = pixels[i + 3];
        // Opaque pixels are the same in both forms, and clear ones would mean a division by zero,
        // so both are left as they are.
        if (a == 0 || a == 255)
            continue;
        // Undoes the premultiplication with rounding, though not without loss: 200 at alpha 128
        // was stored as 100 and comes back as 25564 / 128 = 199. The limit of 255 catches a
        // channel larger than its alpha.
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = uint8_t(std::min(255u, (unsigned(pixels[i + c]) * 255 + a / 2) / a));
    }
    return makeRef<Image>(m_pixelWidth, m_pixelHeight, std::move(pixels), m_scale);
}

Color4B GraphicsContext::pixelAt(uint32_t x, uint32_t y) const
{
    QV_ASSERT(x < m_pixelWidth && y < m_pixelHeight, "pixel outside the bitmap");
    cairo_surface_flush(m_native->surface);
    const unsigned char* data = cairo_image_surface_get_data(m_native->surface);
    int stride = cairo_image_surface_get_stride(m_native->surface);
    uint32_t p = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
    uint8_t a = uint8_t(p >> 24);
    // The same rounding as in makeImage, for one pixel; a clear pixel gives zeros instead of
    // dividing by zero.
    auto straight
        = [a](uint8_t v) { return a ? uint8_t(std::min(255u, (unsigned(v) * 255 + a / 2) / a)) : uint8_t(0); };
    return { straight(uint8_t(p >> 16)), straight(uint8_t(p >> 8)), straight(uint8_t(p)), a };
}

// The current context

void pushGraphicsContext(GraphicsContext& context)
{
    QV_ASSERT_MAIN_THREAD();
    graphicsContextStack().push_back({ Ref<GraphicsContext>(context), false });
}

void popGraphicsContext()
{
    // Takes off the top entry whichever kind it is, so pushes and pops must be balanced around
    // image contexts. With nothing on the stack it does nothing.
    auto& stack = graphicsContextStack();
    if (!stack.empty())
        stack.pop_back();
}

GraphicsContext* currentGraphicsContext()
{
    auto& stack = graphicsContextStack();
    // The pointer is borrowed: the stack's Ref keeps the context alive only until its entry is
    // popped.
    return stack.empty() ? nullptr : stack.back().context.get();
}

void beginImageContextWithOptions(Size size, bool opaque, float scale)
{
    QV_ASSERT_MAIN_THREAD();
    // Written as a negation so that NaN also falls back to the main screen's scale, along with
    // zero and negative values.
    if (!(scale > 0))
        scale = Screen::mainScreen().scale();
    auto pixels = [scale](float points) {
        // Part of a pixel counts as a whole one: 10.3 points at scale 2 are 20.6 and give 21
        // pixels. The clamp keeps the size within the limit the context's constructor asserts, and
        // a size that is not finite becomes 0.
        float p = std::ceil(points * scale);
        return std::isfinite(p) ? uint32_t(std::clamp(p, 0.0f, float(Image::kMaxImageSide))) : 0u;
    };
    auto context = GraphicsContext::bitmapContext(pixels(size.width), pixels(size.height), scale);
    // Opaque means only that the bitmap starts out black. It still has an alpha channel, so
    // clearRect can make holes in it.
    if (opaque) {
        context->setFillColor({ 0, 0, 0, 1 });
        context->fillRect(Rect::make(0, 0, size.width, size.height));
    }
    graphicsContextStack().push_back({ context, true });
}

Ref<Image> imageFromCurrentImageContext()
{
    auto& stack = graphicsContextStack();
    // Gives null when the top entry is a pushed context, even if an image context lies beneath it.
    // The image is a copy, and the context stays current until endImageContext.
    if (stack.empty() || !stack.back().imageContext)
        return nullptr;
    return stack.back().context->makeImage();
}

void endImageContext()
{
    auto& stack = graphicsContextStack();
    // Leaves the stack alone when a pushed context is on top, so that one has to be popped first.
    if (!stack.empty() && stack.back().imageContext)
        stack.pop_back();
}

} // namespace platform
