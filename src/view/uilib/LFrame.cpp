/*
 * Builds one outline from the bounds and the style fields and paints the look around and inside
 * it, layer by layer. drawRect and generateImage both lead to drawWithContext, which gets the
 * outline from drawAndUpdateWithPath, keeps it for pointInside_withEvent and hands it to the draw
 * helpers. Those helpers depend on the clip and the order set up there, so moving one changes what
 * covers what. A grayed frame is first painted into an image by drawRect, turned grey, then drawn.
 * The spinner is a subview, placed by layoutSubviews and no part of this painting.
 */
#include "view/uilib/LFrame.h"

#include "base/core/QVGameUtilities.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Screen.h"
#include "view/uilib/CoreGraphicsSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;

QV_DEFINE_CLASS(LFrame, platform::View, builder)
{
    builder.property(
        "text", [](const LFrame& f) { return f.text(); }, [](LFrame& f, const std::string& t) { f.setText(t); });
    builder.property(
        "textStyle", [](const LFrame& f) { return f.textStyle; }, [](LFrame& f, int32_t s) { f.textStyle = s; });
    // Goes through the setter, so a positive radius also clears the view's background. textStyle
    // and borderWidth are only stored and ask for no redraw.
    builder.property(
        "cornerRadius", [](const LFrame& f) { return f.cornerRadius; },
        [](LFrame& f, float r) { f.setCornerRadius(r); });
    builder.property(
        "borderWidth", [](const LFrame& f) { return f.borderWidth; }, [](LFrame& f, float w) { f.borderWidth = w; });
}

// ---- gradient description

void LFrameGradientInfo::drawInContext_inRect(GraphicsContext& context, const Rect& r) const
{
    // A radial gradient uses the plain stops 0 and 1 because its colour change fields already
    // scale the two radii below; using them here too would apply them twice.
    std::vector<float> locations = gradientType == 2
        ? std::vector<float> { 0, 1 }
        : std::vector<float> { gradientColorChangeStart, gradientColorChangeEnd };
    Ref<Gradient> gradient = createGradientWithColors({ startColor, endColor }, &locations);
    if (!gradient)
        return;
    switch (gradientType) {
    case 0:
        context.drawLinearGradient(
            *gradient, { 0, r.minY() + gradientFillStart * r.maxY() }, { 0, r.minY() + gradientFillEnd * r.maxY() }, 0);
        break;
    case 1:
        context.drawLinearGradient(
            *gradient, { r.minX() + gradientFillStart * r.maxX(), 0 }, { r.minX() + gradientFillEnd * r.maxX(), 0 }, 0);
        break;
    case 2: {
        // Half the shorter side is the largest radius that fits. In a 100 by 60 area m is 30, so a
        // colour change from 0.5 to 1 paints a ring between radius 15 and 30; with options 0
        // nothing is painted inside or outside it.
        float m = std::min(r.size.width / 2, r.size.height / 2);
        Point centre { r.size.width / 2, r.size.height / 2 };
        context.drawRadialGradient(
            *gradient, centre, m * gradientColorChangeStart, centre, m * gradientColorChangeEnd, 0);
        break;
    }
    default:
        break; // an unknown kind paints nothing
    }
}

// ---- creation and copying

LFrame::LFrame()
{
    commonInit();
}

LFrame::LFrame(const Rect& frame)
    : View(frame)
{
    commonInit();
}

LFrame::~LFrame()
{
    if (m_spinner)
        m_spinner->removeFromSuperview();
}

void LFrame::commonInit()
{
    setupInitialState();
}

// Resets only the fields listed here. Others, such as cornerRadius, the points, textStyle and
// shadowOffset, keep what they have, so calling this on a used frame does not give a wholly fresh
// one.
void LFrame::setupInitialState()
{
    setOpaque(false);
    m_frameBackgroundColor.reset();
    innerFrameBackgroundColor.reset();
    borderColor.reset();
    innerBorderColor.reset();
    borderWidth = 0;
    borderInset = 0;
    tiled = false;
    tileSize = {};
    textHorizontalInset = textVerticalInset = textHorizontalMargin = textVerticalMargin = 0;
    imageAlpha = 1;
    imageJustification = 0;
    imageHorizontalInset = imageVerticalInset = 0;
    baseScale = 100;
    baseAlpha = 100;
    baseTranslation = {};
    shadowColor = Color { 0, 0, 0, 200.0f / 255 };
    shadowWidth = 4;
    isShadowed = false;
    m_isOval = false;
    borderColorLight.reset();
    hasCurvedShine = false;
    hasHalfShine = false;
    useImageAsHighlight = false;
    // Written directly, not through setImage, so defaultImage and errorImage survive the reset and
    // can still be shown later.
    m_image = nullptr;
    m_text.clear();
    textEmbossOffset = { 0, 1 };
    imageScaleMax = std::numeric_limits<float>::max();
    m_gradient = nullptr;
    m_innerGradient = nullptr;
}

// Runs the reset again after the constructor's, so a listed field set between the two goes back to
// its initial value. Set such fields after this call.
void LFrame::awakeFromNib()
{
    commonInit();
}

// Creates through the class record so that a subclass copies to its own kind. If the class cannot
// be created that way, or the result is not an LFrame, a plain LFrame is returned, so the result
// is never null.
Ref<LFrame> LFrame::makeEmptyCopy() const
{
    if (const platform::Class* kind = objectClass(); kind && kind->canCreate()) {
        if (Ref<LFrame> frame = platform::dynamicRefCast<LFrame>(kind->create()))
            return frame;
    }
    return makeRef<LFrame>();
}

// Copies field by field. What is not listed keeps the new frame's own value, for example
// cornerRadius, the points, textStyle and both gradients; a new style field has to be added here
// to be carried over.
Ref<LFrame> LFrame::copy() const
{
    Ref<LFrame> c = makeEmptyCopy();
    c->setOpaque(isOpaque());
    c->setBackgroundColor(backgroundColor());
    c->m_frameBackgroundColor = m_frameBackgroundColor;
    c->innerFrameBackgroundColor = innerFrameBackgroundColor;
    c->borderColor = borderColor;
    c->innerBorderColor = innerBorderColor;
    c->borderWidth = borderWidth;
    c->borderInset = borderInset;
    c->tiled = tiled;
    c->tileSize = tileSize;
    c->textHorizontalInset = textHorizontalInset;
    c->textVerticalInset = textVerticalInset;
    c->textHorizontalMargin = textHorizontalMargin;
    c->textVerticalMargin = textVerticalMargin;
    c->imageAlpha = imageAlpha;
    c->imageJustification = imageJustification;
    c->imageHorizontalInset = imageHorizontalInset;
    c->imageVerticalInset = imageVerticalInset;
    c->baseScale = baseScale;
    c->baseAlpha = baseAlpha;
    c->baseTranslation = baseTranslation;
    c->shadowColor = shadowColor;
    c->shadowWidth = shadowWidth;
    c->isShadowed = isShadowed;
    c->m_isOval = m_isOval;
    c->borderColorLight = borderColorLight;
    c->hasHalfShine = hasHalfShine;
    c->hasCurvedShine = hasCurvedShine;
    c->useImageAsHighlight = useImageAsHighlight;
    // The setter also makes this image the copy's default image, whatever default the source had,
    // and asks for a redraw.
    c->setImage(m_image);
    c->m_text = m_text;
    c->textEmbossOffset = textEmbossOffset;
    return c;
}

// ---- setters with side effects

void LFrame::setText(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setNeedsDisplay();
}

void LFrame::setFrameBackgroundColor(std::optional<Color> color)
{
    if (color == m_frameBackgroundColor)
        return;
    m_frameBackgroundColor = color;
    setNeedsDisplay();
}

// The view's own background would show in the corners outside the rounded outline, so it is
// cleared. Going back to 0 does not restore the earlier background.
void LFrame::setCornerRadius(float radius)
{
    cornerRadius = radius;
    if (radius > 0)
        setBackgroundColor(clearColor());
}

void LFrame::setIsOval(bool oval)
{
    m_isOval = oval;
    if (oval)
        setBackgroundColor(clearColor());
}

void LFrame::setImage_updateDefault(Ref<Image> image, bool updateDefault)
{
    if (image != m_image) {
        m_image = image;
        if (updateDefault)
            defaultImage = image;
        // The size test keeps an empty image from collapsing the view to nothing.
        if (image && resizeOnLoad && image->size().width > 0 && image->size().height > 0)
            updateFrameForImage(image.get());
    }
    setNeedsDisplay();
}

bool LFrame::showDefaultImage(bool force)
{
    if (!force && (!defaultImage || defaultImage == m_image))
        return false;
    setImage_updateDefault(defaultImage, false);
    return true;
}

bool LFrame::showErrorImage(bool force)
{
    if (!force && (!errorImage || errorImage == m_image))
        return false;
    // Passing false leaves defaultImage alone, so showDefaultImage can return to the normal
    // picture after an error.
    setImage_updateDefault(errorImage, false);
    return true;
}

void LFrame::updateFrameForImage(const Image* image)
{
    if (!image)
        return;
    Rect f = frame();
    f.size = image->size();
    setFrame(f);
}

void LFrame::setGrayed(bool on)
{
    if (on == grayed)
        return;
    grayed = on;
    setNeedsDisplay();
}

void LFrame::offsetCenter(Point offset)
{
    Point c = center();
    setCenter({ c.x + offset.x, c.y + offset.y });
}

// Asking for the gradient creates it, after which hasGradient is true and isEmptyInTheMiddle is
// false. Use hasGradient to test for one without changing the look.
LFrameGradientInfo& LFrame::gradient()
{
    if (!m_gradient)
        m_gradient = makeRef<LFrameGradientInfo>();
    return *m_gradient;
}

LFrameGradientInfo& LFrame::innerGradient()
{
    if (!m_innerGradient)
        m_innerGradient = makeRef<LFrameGradientInfo>();
    return *m_innerGradient;
}

// Points are fractions of effectiveBounds, not view coordinates: (0.5, 0) in an area at (10, 10)
// sized 100 by 50 becomes (60, 10). The flag at the same index says whether that corner is
// rounded, so both lists must grow together.
void LFrame::addPoint_isRounded(Point point, bool rounded)
{
    m_points.push_back(point);
    m_cornersRounded.push_back(rounded);
}

void LFrame::clearPoints()
{
    m_points.clear();
    m_cornersRounded.clear();
}

Size LFrame::imageSizePoints() const
{
    return m_image ? m_image->size() : Size {};
}

// ---- geometry

Rect LFrame::effectiveBounds() const
{
    // The same margin d is taken from each side to leave room for the border and shadow. With
    // border 2, inset 1, shadow width 4 and shadow offset (0, 2), d is 3 + 2 + 0 + 1 = 6, and 100
    // by 40 bounds give 88 by 28 at (6, 6). An axis too small for the margin keeps its full
    // length, so the size never turns negative that way.
    float d = borderWidth + borderInset;
    if (isShadowed)
        d += shadowWidth / 2 + shadowOffset.width / 2 + shadowOffset.height / 2;
    Rect b = bounds();
    float dx = b.size.width - 2 * d <= 0 ? 0 : d;
    float dy = b.size.height - 2 * d <= 0 ? 0 : d;
    return Rect::make(b.origin.x + dx, b.origin.y + dy, b.size.width - 2 * dx, b.size.height - 2 * dy);
}

Ref<Path> LFrame::drawAndUpdateWithPath()
{
    m_shapePath = outlinePath();
    return m_shapePath;
}

// An oval wins over points, and points win over the rounded rectangle. The corner flags also go to
// the rectangle, so they matter even without points.
Ref<Path> LFrame::outlinePath() const
{
    Rect a = effectiveBounds();
    float r = cornerRadius;
    // Limits the radius to half the shorter side so that neighbouring corners cannot overlap:
    // radius 30 in a 100 by 40 area becomes 20, which makes the short ends half circles.
    if (r > a.size.height / 2 || r > a.size.width / 2)
        r = std::min(a.size.width / 2, a.size.height / 2);
    auto path = Path::path();
    if (m_isOval) {
        path->addEllipseInRect(a);
    } else if (!m_points.empty()) {
        std::vector<Point> vertices;
        vertices.reserve(m_points.size());
        for (Point p : m_points)
            vertices.push_back({ a.origin.x + a.size.width * p.x, a.origin.y + a.size.height * p.y });
        addRoundedPolygonToPath(*path, vertices, r, &m_cornersRounded);
    } else {
        addRoundedRectWithCornersToPath(*path, a, r, &m_cornersRounded);
    }
    return path;
}

// Only fills count; an image or text does not. The bevel in drawBorder_withPath uses this to
// decide whether its middle must be cleared.
bool LFrame::isEmptyInTheMiddle() const
{
    return !m_frameBackgroundColor && !m_gradient && !innerFrameBackgroundColor && !m_innerGradient;
}

bool LFrame::pointInside_withEvent(Point point, Event*)
{
    // The outline last drawn; before the first drawing, or with a redraw pending, the
    // outline the next drawing will have. Touches then land the same whether or not the
    // frames in between were drawn (a headless run draws only the frames it reads).
    const Ref<Path> path = m_shapePath && !needsDisplay() ? m_shapePath : outlinePath();
    return path->containsPoint(point, PathFillRule::EvenOdd);
}

// ---- drawing

namespace {

// Starts a new path so that nothing left over joins the clip. A clip can only shrink until the
// graphics state is restored, so callers need a saveGState and restoreGState around it.
void addAndClip(GraphicsContext& context, const Path& path, PathFillRule rule = PathFillRule::Winding)
{
    context.beginPath();
    context.addPath(path);
    context.clip(rule);
}

void setFrameShadow(GraphicsContext& context, const LFrame& frame)
{
    context.setShadowWithColor(
        { frame.shadowOffset.width, frame.shadowOffset.height }, frame.shadowWidth, frame.shadowColor);
}

void clearShadow(GraphicsContext& context)
{
    context.setShadowWithColor({ 0, 0 }, 0, Color {});
}

} // namespace

void LFrame::drawRect(const Rect& rect)
{
    // Counted before the context check, so a call that finds no context counts as a drawing too.
    // generateImage does not pass here and is not counted.
    ++m_drawCount;
    GraphicsContext* viewContext = currentGraphicsContext();
    if (!viewContext)
        return;
    if (!grayed) {
        drawWithContext(*viewContext);
        return;
    }
    beginImageContextWithOptions(rect.size, isOpaque(), viewContext->scale());
    GraphicsContext* imageContext = currentGraphicsContext();
    // Shifts the drawing so that the corner of the requested rectangle lands at the image's
    // origin.
    imageContext->translateCTM(-rect.origin.x, -rect.origin.y);
    drawWithContext(*imageContext);
    Ref<Image> drawn = imageFromCurrentImageContext();
    // Ends the image context before the null check, so the early return cannot leave it current
    // for later drawing.
    endImageContext();
    if (!drawn)
        return;
    bool modern = QVGameUtilities::compareVersions(Device::currentDevice().systemVersion(), "4.0") >= 0;
    Ref<Image> grey = modern ? newGrayImageFromImage40(*drawn) : newGrayImageFromImage(*drawn);
    viewContext->drawImage(bounds(), *grey);
}

// Paints from back to front: border, background, gradient, inner panel, image, text, shine,
// highlight. The border and background come before the clip because the outer part of the stroke,
// the bevel and the shadow lie outside the outline.
void LFrame::drawWithContext(GraphicsContext& context)
{
    context.saveGState();
    // With clipText set and some text present, the text is drawn with the outline clip lifted;
    // otherwise it stays under the clip. The extra saved state exists only for that lift.
    bool textUnclipped = !m_text.empty() && clipText;
    Ref<Path> path = drawAndUpdateWithPath();
    drawBorder_withPath(context, *path);
    drawBackgroundColor_withPath(context, *path);
    if (textUnclipped)
        context.saveGState();
    addAndClip(context, *path);
    drawGradient_withPath(context, *path);
    drawInnerBackgroundColor_withPath(context, *path);
    drawImage_withPath(context, *path);
    if (textUnclipped)
        context.restoreGState();
    drawTextInContext_inRect(context, bounds());
    // The restore above dropped the clip, so it is set again to keep the shine and highlight
    // inside the outline.
    if (textUnclipped)
        addAndClip(context, *path);
    drawShine_withPath(context, *path);
    drawButtonHighlight_withPath(context, *path);
    context.restoreGState();
}

void LFrame::drawBorder_withPath(GraphicsContext& context, const Path& path)
{
    if (borderWidth <= 0)
        return;
    // The black default is stored in the frame, not just used for this drawing, so borderColor
    // reads as set afterwards.
    if (!borderColor)
        borderColor = Color { 0, 0, 0, 1 };
    if (isShadowed)
        setFrameShadow(context, *this);
    // Set on each drawing, so a solid border also clears any dash left in the context.
    context.setLineDash(0, strokeStyle == 1 ? std::vector<float> { 10, 10 } : std::vector<float> {});
    float w = borderWidth;
    // Bevel: the whole outline is filled twice, light shifted up and left by the border width,
    // then dark shifted down and right. A background painted later covers the middle and leaves a
    // light rim at the top left and a dark one at the bottom right.
    if (borderColorLight) {
        context.saveGState();
        context.translateCTM(-w, -w);
        context.beginPath();
        context.addPath(path);
        context.setFillColor(*borderColorLight);
        context.fillPath();
        context.restoreGState();
        context.saveGState();
        context.translateCTM(w, w);
        context.beginPath();
        context.addPath(path);
        context.setFillColor(*borderColor);
        context.fillPath();
        context.restoreGState();
        // With no fill to cover the two shifted copies, the middle is cleared instead. This also
        // erases whatever the context already held inside the outline.
        if (isEmptyInTheMiddle()) {
            context.saveGState();
            addAndClip(context, path);
            context.clearRect(bounds());
            context.restoreGState();
        }
    } else {
        context.beginPath();
        context.addPath(path);
        // The stroke is centred on the outline, so half of it falls outside: a width of 3 strokes
        // 6 and shows 3 outside, the room effectiveBounds reserved. A background covers the inner
        // half.
        context.setLineWidth(2 * w);
        context.setStrokeColor(*borderColor);
        context.strokePath();
    }
    if (isShadowed)
        clearShadow(context);
}

void LFrame::drawBackgroundColor_withPath(GraphicsContext& context, const Path& path)
{
    if (!m_frameBackgroundColor)
        return;
    // The background casts the shadow only when there is no border to cast it, so the two do not
    // add up to a darker one.
    bool shadow = isShadowed && borderWidth <= 0;
    if (shadow)
        setFrameShadow(context, *this);
    context.beginPath();
    context.addPath(path);
    context.setFillColor(*m_frameBackgroundColor);
    context.fillPath();
    if (shadow)
        clearShadow(context);
}

void LFrame::drawGradient_withPath(GraphicsContext& context, const Path&)
{
    if (m_gradient)
        m_gradient->drawInContext_inRect(context, effectiveBounds());
}

void LFrame::drawInnerBackgroundColor_withPath(GraphicsContext& context, const Path& path)
{
    if (!innerFrameBackgroundColor && !innerBorderColor && !m_innerGradient)
        return;
    // The scale below divides by both sides, so an empty view has to leave here.
    Size size = bounds().size;
    if (size.width <= 0 || size.height <= 0)
        return;
    context.saveGState();
    // Shrinks the same outline rather than building a second one. With width 100 and a horizontal
    // inset of 10 the scale is 0.8, so x runs from 10 to 90. Corners and the inner border's line
    // width shrink with it.
    context.translateCTM(innerFrameInset.x, innerFrameInset.y);
    context.scaleCTM(
        (size.width - 2 * innerFrameInset.x) / size.width, (size.height - 2 * innerFrameInset.y) / size.height);
    if (innerFrameBackgroundColor) {
        context.beginPath();
        context.addPath(path);
        context.setFillColor(*innerFrameBackgroundColor);
        context.fillPath();
    }
    if (m_innerGradient) {
        // The clip stays: the inner border below shows only inside the inner outline.
        addAndClip(context, path);
        m_innerGradient->drawInContext_inRect(context, effectiveBounds());
    }
    if (innerBorderColor) {
        context.beginPath();
        context.addPath(path);
        context.setLineWidth(1);
        context.setStrokeColor(*innerBorderColor);
        context.strokePath();
    }
    context.restoreGState();
}

void LFrame::drawShine_withPath(GraphicsContext& context, const Path&)
{
    if (!hasCurvedShine && !hasHalfShine)
        return;
    Rect a = effectiveBounds();
    Size size = bounds().size;
    context.saveGState();
    // The curved shine wins when both are set. Its ellipse is twice as wide and as tall as the
    // view, centred on the top edge plus the offset: for 100 by 40 and offset 0 it spans x -50 to
    // 150 and y -20 to 20, so the gloss ends in a shallow arc at mid height.
    if (hasCurvedShine) {
        auto gradient = Gradient::gradientWithColors({ { 1, 1, 1, 0.1f }, { 1, 1, 1, 0.4f } }, { 0.3f, 1.0f });
        float offset = float(shineVerticalOffset);
        context.beginPath();
        context.addEllipseInRect(Rect::make(-size.width / 2, offset - size.height / 2, 2 * size.width, size.height));
        context.clip(PathFillRule::EvenOdd);
        context.drawLinearGradient(*gradient, { midX(a), offset }, { midX(a), midY(a) + offset }, 0);
    } else {
        auto gradient = Gradient::gradientWithColors({ { 1, 1, 1, 0.4f }, { 1, 1, 1, 0.15f } }, { 0, 1 });
        context.beginPath();
        addRoundedRectToContext(context, Rect::make(4, 4, size.width - 8, 10), 4);
        context.clip(PathFillRule::EvenOdd);
        // The fade runs from y 4 to 9, but the band reaches y 14; drawing after the end location
        // fills the rest with the fainter white.
        context.drawLinearGradient(*gradient, { a.minX(), 4 }, { a.minX(), 9 }, GradientDrawsAfterEndLocation);
    }
    context.restoreGState();
}

void LFrame::drawButtonHighlight_withPath(GraphicsContext& context, const Path&)
{
    if (!drawButtonHighlight)
        return;
    if (m_image && useImageAsHighlight) {
        drawImageHighlight(context);
        return;
    }
    context.saveGState();
    // Multiplying by half-opaque black halves the brightness of an opaque look. The rectangle
    // covers the whole bounds, and the clip from drawWithContext trims it to the outline.
    context.setBlendMode(BlendMode::Multiply);
    context.setFillColor({ 0, 0, 0, 0.5f });
    context.fillRect(bounds());
    context.restoreGState();
}

// ---- grey copies

namespace {

Ref<Image> greyCopy(const Image& image)
{
    std::vector<uint8_t> pixels = image.pixels();
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        // Weighted sum of red, green and blue, cut to a whole number: (200, 100, 50) gives 60 + 59
        // + 5.5 = 124.5, stored as 124. The fourth byte, alpha, is left as it is.
        auto grey = uint8_t(std::trunc(0.3 * pixels[i] + 0.59 * pixels[i + 1] + 0.11 * pixels[i + 2]));
        pixels[i] = pixels[i + 1] = pixels[i + 2] = grey;
    }
    return makeRef<Image>(
        image.pixelWidth(), image.pixelHeight(), std::move(pixels), image.scale(), image.orientation());
}

} // namespace

Ref<Image> LFrame::newGrayImageFromImage(const Image& image)
{
    return greyCopy(image);
}

Ref<Image> LFrame::newGrayImageFromImage40(const Image& image)
{
    return greyCopy(image);
}

// Draws through drawWithContext directly, so a grayed frame comes out in colour. It also refreshes
// the kept outlines of this frame and of each child it draws. Fractions of a pixel are cut off:
// 50.3 points at scale 2 give 100 pixels, and a side of zero pixels gives an empty result.
Ref<Image> LFrame::generateImage()
{
    float s = Screen::mainScreen().scale();
    Size size = frame().size;
    auto width = uint32_t(std::max(0.0f, std::trunc(s * size.width)));
    auto height = uint32_t(std::max(0.0f, std::trunc(s * size.height)));
    if (width == 0 || height == 0)
        return {};
    auto context = GraphicsContext::bitmapContext(width, height, s);
    // Text reaches the drawing through the current context.
    pushGraphicsContext(*context);
    drawWithContext(*context);
    // Goes one level deep: subviews that are not an LFrame are skipped, the spinner among them,
    // and so are the children's own subviews.
    for (const Ref<View>& subview : subviews()) {
        auto* child = dynamic_cast<LFrame*>(subview.get());
        if (!child)
            continue;
        context->saveGState();
        Point origin = child->frame().origin;
        context->translateCTM(origin.x, origin.y);
        child->drawWithContext(*context);
        context->restoreGState();
    }
    // Must match the push above, or later drawing would still go to this bitmap.
    popGraphicsContext();
    return context->makeImage();
}

// ---- spinner

void LFrame::assertMainThread(const char* message)
{
    QV_ASSERT(platform::isMainThread(), "%s", message);
}

void LFrame::showActivityIndicator()
{
    assertMainThread();
    if (m_spinner)
        return;
    m_spinner = makeRef<ActivityIndicatorView>(
        m_darkActivityIndicator ? ActivityIndicatorViewStyle::Gray : ActivityIndicatorViewStyle::White);
    m_spinner->startAnimating();
    addSubview(*m_spinner);
    // The spinner gets its place in layoutSubviews, so a layout has to be requested after adding
    // it.
    setNeedsLayout();
}

void LFrame::hideActivityIndicator()
{
    assertMainThread();
    if (!m_spinner)
        return;
    m_spinner->removeFromSuperview();
    m_spinner = nullptr;
}

void LFrame::setDarkActivityIndicator(bool dark)
{
    if (dark == m_darkActivityIndicator)
        return;
    m_darkActivityIndicator = dark;
    // The style is chosen when the spinner is made, so a visible one is replaced. Hiding first is
    // needed because showActivityIndicator does nothing while a spinner exists.
    if (m_spinner) {
        hideActivityIndicator();
        showActivityIndicator();
    }
}

void LFrame::layoutSubviews()
{
    View::layoutSubviews();
    if (m_spinner)
        m_spinner->setCenter({ midX(bounds()), midY(bounds()) });
}
