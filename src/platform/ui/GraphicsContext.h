#pragma once

// A drawing context over a Cairo image surface: a bitmap of 8-bit premultiplied
// pixels at a scale (pixels per point), drawn in points with y growing down. It
// keeps the state Cairo lacks (fill and stroke colours, global alpha, a shadow,
// the text drawing mode) on its own stack beside Cairo's. Shadows are drawn by
// blurring the drawing's coverage (three box passes, close to a gaussian).
// Main-thread only, like the views that draw into it.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextEngine.h"
#include "platform/ui/Path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    XOR,
    PlusLighter,
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class PathDrawingMode { Fill, EvenOddFill, Stroke, FillStroke, EvenOddFillStroke };
enum class TextDrawingMode { Fill, Stroke, FillStroke };

enum GradientDrawingOptions : uint32_t {
    GradientDrawsBeforeStartLocation = 1 << 0,
    GradientDrawsAfterEndLocation = 1 << 1,
};

// Colours at locations from 0 to 1 (evenly spread when no locations are given).
class Gradient final : public Object {
public:
    Gradient(std::vector<Color> colors, std::vector<float> locations);
    static Ref<Gradient> gradientWithColors(std::vector<Color> colors, std::vector<float> locations = {})
    {
        return makeRef<Gradient>(std::move(colors), std::move(locations));
    }
    // Grey components: (grey, alpha) pairs.
    static Ref<Gradient> gradientWithGrayComponents(
        const std::vector<float>& components, std::vector<float> locations = {});
    const std::vector<Color>& colors() const { return m_colors; }
    const std::vector<float>& locations() const { return m_locations; }

private:
    std::vector<Color> m_colors;
    std::vector<float> m_locations;
};

// Where a context's user space starts. Views, image contexts and the compositor draw
// from the top left with y down; a bitmap context made for the game's drawing code
// starts at the bottom left with y up, as the phone's bitmap contexts do (that code
// flips it itself where it wants y down). Pixels are stored top row first either way.
enum class ContextOrigin : int32_t { TopLeft = 0, BottomLeft = 1 };

class GraphicsContext final : public Object {
public:
    // A bitmap context of whole pixels, cleared to transparent; points are pixels / scale.
    static Ref<GraphicsContext> bitmapContext(
        uint32_t pixelWidth, uint32_t pixelHeight, float scale = 1, ContextOrigin origin = ContextOrigin::TopLeft);
    GraphicsContext(
        uint32_t pixelWidth, uint32_t pixelHeight, float scale, ContextOrigin origin = ContextOrigin::TopLeft);
    ~GraphicsContext() override;

    uint32_t pixelWidth() const { return m_pixelWidth; }
    uint32_t pixelHeight() const { return m_pixelHeight; }
    float scale() const { return m_scale; }
    ContextOrigin origin() const { return m_origin; }

    // State
    void saveGState();
    void restoreGState();
    void translateCTM(float tx, float ty);
    void scaleCTM(float sx, float sy);
    void rotateCTM(float angle);
    void concatCTM(const AffineTransform& transform);
    // User space to points (the scale of the bitmap left out) from the context's origin.
    AffineTransform getCTM() const;
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setGrayFillColor(float gray, float alpha) { setFillColor({ gray, gray, gray, alpha }); }
    void setGrayStrokeColor(float gray, float alpha) { setStrokeColor({ gray, gray, gray, alpha }); }
    // Fills with the image repeated from the origin of user space (a coloured pattern).
    void setFillPattern(Ref<Image> tile);
    void setLineWidth(float width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setLineDash(float phase, const std::vector<float>& lengths);
    void setAlpha(float alpha);
    void setBlendMode(BlendMode mode);
    // Offset in points (y down), blur in points; a colour with no alpha removes the shadow.
    void setShadowWithColor(Point offset, float blur, const Color& color);
    void setShadow(Point offset, float blur) { setShadowWithColor(offset, blur, { 0, 0, 0, 1.0f / 3 }); }
    void setTextDrawingMode(TextDrawingMode mode);

    // Transparency layers: drawn apart, then composited as one with the alpha, shadow
    // and blend mode in force at the begin (which are reset inside the layer).
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // Paths (the current path is used up by a fill, stroke or clip)
    void beginPath();
    void moveToPoint(Point p);
    void addLineToPoint(Point p);
    void addCurveToPoint(Point c1, Point c2, Point end);
    void addQuadCurveToPoint(Point c, Point end);
    void addArc(Point center, float radius, float startAngle, float endAngle, bool clockwise);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, float radius);
    void addPath(const Path& path);
    void closePath();
    bool pathContainsPoint(Point p, PathFillRule rule) const;
    void fillPath(PathFillRule rule = PathFillRule::Winding);
    void strokePath();
    void drawPath(PathDrawingMode mode);
    void clip(PathFillRule rule = PathFillRule::Winding);
    void clipToRect(const Rect& rect);
    // Keeps only where the image (drawn into `rect`) has alpha, in proportion to it.
    void clipToMask(const Rect& rect, const Image& mask);

    // Shapes
    void clearRect(const Rect& rect);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void fillEllipseInRect(const Rect& rect);
    void strokeEllipseInRect(const Rect& rect);

    // Gradients (clipped to the current clip; options extend the end colours)
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, uint32_t options);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, float startRadius, Point endCenter,
        float endRadius, uint32_t options);

    // Images: upright (top row at the rect's top), or flipped upside down. A stretchable
    // image keeps its caps and stretches between them.
    void drawImage(const Rect& rect, const Image& image, bool flipped = false);
    // Repeats the image at its own size in points from the rect's origin, clipped to the rect.
    void drawTiledImage(const Rect& rect, const Image& image);

    // Text in the current text drawing mode: fill colour inside, stroke colour and line
    // width for the outline.
    Size drawText(const std::string& text, const Font& font, const Rect& rect,
        TextAlignment alignment = TextAlignment::Left, LineBreakMode lineBreakMode = LineBreakMode::WordWrap);
    // Text whose runs carry fonts and colours of their own (the fill colour elsewhere).
    Size drawAttributedText(const AttributedText& text, const Font& baseFont, const Rect& rect,
        TextAlignment alignment = TextAlignment::Left, LineBreakMode lineBreakMode = LineBreakMode::WordWrap);

    // Results
    // The pixels as 8-bit RGBA, premultiplied, rows top down.
    std::vector<uint8_t> premultipliedRGBA() const;
    // An image of the bitmap at the context's scale (alpha not premultiplied).
    Ref<Image> makeImage() const;
    // Straight RGBA of one pixel (tests and probes).
    Color4B pixelAt(uint32_t x, uint32_t y) const;
    // The pixels of (x, y, width, height), premultiplied RGBA, rows `outStride` bytes
    // apart from `out` (a part beyond the bitmap is left as it is).
    void copyPremultipliedRGBA(
        uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint8_t* out, size_t outStride) const;

    // For the view system's own drawing (text, compositing): the Cairo context.
    struct Native;
    Native& native() { return *m_native; }

private:
    void drawStretchedImage(const Rect& rect, const Image& image);
    struct State;
    State& state();
    const State& state() const;
    template <typename Draw> void perform(Draw&& draw);
    void paintShadowOf(void* groupPattern);
    void recordClip();
    void replayPath(const Path& path);
    void applySource(bool stroke);

    std::unique_ptr<Native> m_native;
    uint32_t m_pixelWidth;
    uint32_t m_pixelHeight;
    float m_scale;
    ContextOrigin m_origin = ContextOrigin::TopLeft;
    Ref<Path> m_path;
    std::vector<std::unique_ptr<State>> m_states;
};

// Image contexts: a stack of bitmap contexts the drawing code finds as the current
// context. A scale of 0 is the screen's.
void beginImageContextWithOptions(Size size, bool opaque, float scale);
GraphicsContext* currentGraphicsContext();
Ref<Image> imageFromCurrentImageContext();
void endImageContext();
// Makes `context` current while a view draws into it (balanced by popGraphicsContext).
void pushGraphicsContext(GraphicsContext& context);
void popGraphicsContext();

} // namespace platform
