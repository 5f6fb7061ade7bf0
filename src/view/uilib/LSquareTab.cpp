/*
 * Draws tab buttons in code: a rounded tab with a gradient, a two-tone edge, a caption and a
 * picture, a triangle hung below it while selected, and a variant whose picture rises out of a
 * half-round backdrop. Property setters pass a key along with the new value, and the tab, triangle
 * and backdrop observe themselves, so their observer methods turn a changed key into a redraw and,
 * for the tab, a dropped gradient. Selection takes a separate path through setSelected, which adds
 * or removes the triangle and requests the redraw itself. Triangle and backdrop are found by tag
 * among the subviews instead of being held in members. Both start with an empty frame and are
 * placed by layoutSubviews.
 */
#include "view/uilib/LSquareTab.h"

#include "platform/graphics/TextEngine.h"
#include "platform/ui/Label.h"
#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// Takes dx off both the left and right sides and dy off both top and bottom, so the size shrinks
// by twice the amount: 100 by 40 at the origin, inset by 2 and 2, becomes 96 by 36 at (2, 2). The
// size is not clamped at zero.
Rect inset(const Rect& r, float dx, float dy)
{
    return Rect::make(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}

Rect offset(const Rect& r, float dx, float dy)
{
    return Rect::make(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

// Exact, case-sensitive match, so a key passed by a setter has to be spelled just as it is in the
// lists below.
bool squareTabNamesHold(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Registers the object as its own observer, once per key. The destructor of each class that calls
// this has to remove the observer again, or the registration would outlive the object.
void observeSelf(Object& self, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
        KeyValueObserving::addObserver_forKeyPath_options_context(self, self, key, KeyValueObservingOptionNew, nullptr);
}

const std::vector<std::string>& triangleProperties()
{
    // Built on the first call and kept for the rest of the run, so returning a reference is fine
    // and the order of static initialisation does not matter.
    static const std::vector<std::string> names { "color", "borderColor", "borderWidth" };
    return names;
}

const std::vector<std::string>& backdropProperties()
{
    static const std::vector<std::string> names { "color", "borderColor", "borderColorLight", "borderWidth" };
    return names;
}

// Stores the value between the will-change and did-change calls, so an observer told of the change
// already reads the new field. Equal values are not filtered out: setting the same colour twice
// announces twice.
template <typename T> void announce(Object& self, T& field, T value, const char* key)
{
    KeyValueObserving::willChangeValueForKey(self, key);
    field = std::move(value);
    KeyValueObserving::didChangeValueForKey(self, key);
}

} // namespace

// ---- base tab

QV_DEFINE_CLASS(LTabbedStackTab, platform::Control, builder)
{
}

LTabbedStackTab::LTabbedStackTab()
    : LTabbedStackTab(Rect {})
{
}

LTabbedStackTab::LTabbedStackTab(const Rect& frame)
    : Control(frame)
{
}

// ---- selection triangle

QV_DEFINE_CLASS(LSquareTabSelectionTriangle, platform::View, builder)
{
    builder.property("color", &LSquareTabSelectionTriangle::color, &LSquareTabSelectionTriangle::setColor);
    builder.property(
        "borderColor", &LSquareTabSelectionTriangle::borderColor, &LSquareTabSelectionTriangle::setBorderColor);
    builder.property(
        "borderWidth", &LSquareTabSelectionTriangle::borderWidth, &LSquareTabSelectionTriangle::setBorderWidth);
}

LSquareTabSelectionTriangle::LSquareTabSelectionTriangle()
    : LSquareTabSelectionTriangle(Rect {})
{
}

LSquareTabSelectionTriangle::LSquareTabSelectionTriangle(const Rect& frame)
    : View(frame)
{
    // A clear, non-opaque background lets whatever lies behind show around the slanted sides.
    setBackgroundColor(Color { 0, 0, 0, 0 });
    setOpaque(false);
    observeSelf(*this, triangleProperties());
}

LSquareTabSelectionTriangle::~LSquareTabSelectionTriangle()
{
    KeyValueObserving::removeObserver(*this, *this);
}

void LSquareTabSelectionTriangle::setColor(std::optional<Color> color)
{
    announce(*this, m_color, std::move(color), "color");
}

void LSquareTabSelectionTriangle::setBorderColor(std::optional<Color> color)
{
    announce(*this, m_borderColor, std::move(color), "borderColor");
}

void LSquareTabSelectionTriangle::setBorderWidth(float width)
{
    announce(*this, m_borderWidth, width, "borderWidth");
}

void LSquareTabSelectionTriangle::observeValueForKeyPath_ofObject_change_context(
    const std::string& keyPath, Object& object, const KeyValueChange&, void*)
{
    // Acts only on the object's own listed keys. A new property that affects the drawing must be
    // added to triangleProperties as well as announced by its setter.
    if (&object == this && squareTabNamesHold(triangleProperties(), keyPath))
        setNeedsDisplay();
}

// Fills a triangle that points down: its flat side is the top edge of r and its tip lies at the
// middle of the bottom edge.
void LSquareTabSelectionTriangle::drawTriangleWithRect_inContext_withColor(
    const Rect& r, GraphicsContext& context, const Color& color)
{
    context.saveGState();
    context.beginPath();
    context.moveToPoint({ r.minX(), r.minY() });
    context.addLineToPoint({ r.maxX(), r.minY() });
    context.addLineToPoint({ midX(r), r.maxY() });
    context.closePath();
    context.setFillColor(color);
    context.fillPath();
    context.restoreGState();
}

void LSquareTabSelectionTriangle::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    // Narrowing by the border width on both sides leaves room for the shifted border copy. With
    // bounds 32 wide and a border of 2, the triangle spans 2 to 30 and the copy 4 to 32, ending
    // exactly at the right edge.
    const Rect e = inset(bounds(), m_borderWidth, 0);
    // The border is a whole triangle moved right and painted first. The coloured one then covers
    // most of it, leaving a strip along the right-hand slope; in the opposite order the border
    // would hide the fill.
    if (m_borderColor) {
        context->saveGState();
        context->translateCTM(m_borderWidth, 0);
        drawTriangleWithRect_inContext_withColor(e, *context, *m_borderColor);
        context->restoreGState();
    }
    if (m_color)
        drawTriangleWithRect_inContext_withColor(e, *context, *m_color);
}

// ---- square tab

QV_DEFINE_CLASS(LSquareTab, LTabbedStackTab, builder)
{
    builder.property("cornerRadius", &LSquareTab::cornerRadius, &LSquareTab::setCornerRadius);
    builder.property("borderWidth", &LSquareTab::borderWidth, &LSquareTab::setBorderWidth);
    builder.property("text", &LSquareTab::text, &LSquareTab::setText);
    builder.property("font", &LSquareTab::font, &LSquareTab::setFont);
    builder.property("image", &LSquareTab::image, &LSquareTab::setImage);
    builder.property("topColor", &LSquareTab::topColor, &LSquareTab::setTopColor);
    builder.property("bottomColor", &LSquareTab::bottomColor, &LSquareTab::setBottomColor);
    builder.property("selectedTopColor", &LSquareTab::selectedTopColor, &LSquareTab::setSelectedTopColor);
    builder.property("selectedBottomColor", &LSquareTab::selectedBottomColor, &LSquareTab::setSelectedBottomColor);
    builder.property("borderLight", &LSquareTab::borderLight, &LSquareTab::setBorderLight);
    builder.property("borderDark", &LSquareTab::borderDark, &LSquareTab::setBorderDark);
    builder.property("selectedBorderLight", &LSquareTab::selectedBorderLight, &LSquareTab::setSelectedBorderLight);
    builder.property("selectedBorderDark", &LSquareTab::selectedBorderDark, &LSquareTab::setSelectedBorderDark);
    builder.property("textColor", &LSquareTab::textColor, &LSquareTab::setTextColor);
    builder.property("textShadow", &LSquareTab::textShadow, &LSquareTab::setTextShadow);
    builder.property("selectedTextColor", &LSquareTab::selectedTextColor, &LSquareTab::setSelectedTextColor);
    builder.property("selectedTextShadow", &LSquareTab::selectedTextShadow, &LSquareTab::setSelectedTextShadow);
    builder.property("isMaskImage", &LSquareTab::isMaskImage, &LSquareTab::setIsMaskImage);
    builder.property("drawShine", &LSquareTab::drawShine, &LSquareTab::setDrawShine);
}

// The keys the tab observes on itself. A property left out of this list causes no redraw through
// the observer, and its entry must match the key its setter passes.
const std::vector<std::string>& LSquareTab::allProperties()
{
    static const std::vector<std::string> names { "cornerRadius", "borderWidth", "text", "font", "image", "topColor",
        "bottomColor", "selectedTopColor", "selectedBottomColor", "borderLight", "borderDark", "selectedBorderLight",
        "selectedBorderDark", "textColor", "textShadow", "selectedTextColor", "selectedTextShadow" };
    return names;
}

// Every observed key counts as visible, so any observed change asks for a redraw. The two gradient
// lists below are subsets that also drop a cached gradient.
const std::vector<std::string>& LSquareTab::propertiesThatRequireRedisplay()
{
    return allProperties();
}

const std::vector<std::string>& LSquareTab::propertiesThatInvalideNormalGradient()
{
    static const std::vector<std::string> names { "topColor", "bottomColor" };
    return names;
}

const std::vector<std::string>& LSquareTab::propertiesThatInvalideSelectedGradient()
{
    static const std::vector<std::string> names { "selectedTopColor", "selectedBottomColor" };
    return names;
}

LSquareTab::LSquareTab()
    : LSquareTab(Rect {})
{
}

// Starts with a 14 point system font so that text can be measured and drawn before a caller picks
// one. Observation begins last, once the fields have their initial values.
LSquareTab::LSquareTab(const Rect& frame)
    : LTabbedStackTab(frame)
    , m_font(Label::systemFontOfSize(14))
{
    setBackgroundColor(Color { 0, 0, 0, 0 });
    setOpaque(false);
    observeSelf(*this, allProperties());
}

LSquareTab::~LSquareTab()
{
    // Undoes the registration made in the constructor while the object is still a complete
    // LSquareTab.
    KeyValueObserving::removeObserver(*this, *this);
}

void LSquareTab::setCornerRadius(float radius)
{
    setObserved(m_cornerRadius, radius, "cornerRadius");
}
void LSquareTab::setBorderWidth(float width)
{
    setObserved(m_borderWidth, width, "borderWidth");
}
void LSquareTab::setTopColor(OptionalColor color)
{
    setObserved(m_topColor, std::move(color), "topColor");
}
void LSquareTab::setBottomColor(OptionalColor color)
{
    setObserved(m_bottomColor, std::move(color), "bottomColor");
}
void LSquareTab::setSelectedTopColor(OptionalColor color)
{
    setObserved(m_selectedTopColor, std::move(color), "selectedTopColor");
}
void LSquareTab::setSelectedBottomColor(OptionalColor color)
{
    setObserved(m_selectedBottomColor, std::move(color), "selectedBottomColor");
}
void LSquareTab::setBorderLight(OptionalColor color)
{
    setObserved(m_borderLight, std::move(color), "borderLight");
}
void LSquareTab::setBorderDark(OptionalColor color)
{
    setObserved(m_borderDark, std::move(color), "borderDark");
}
void LSquareTab::setSelectedBorderLight(OptionalColor color)
{
    setObserved(m_selectedBorderLight, std::move(color), "selectedBorderLight");
}
void LSquareTab::setSelectedBorderDark(OptionalColor color)
{
    setObserved(m_selectedBorderDark, std::move(color), "selectedBorderDark");
}
void LSquareTab::setText(std::string text)
{
    setObserved(m_text, std::move(text), "text");
}
void LSquareTab::setFont(Ref<Font> font)
{
    setObserved(m_font, std::move(font), "font");
}
void LSquareTab::setTextColor(OptionalColor color)
{
    setObserved(m_textColor, std::move(color), "textColor");
}
void LSquareTab::setTextShadow(OptionalColor color)
{
    setObserved(m_textShadow, std::move(color), "textShadow");
}
void LSquareTab::setSelectedTextColor(OptionalColor color)
{
    setObserved(m_selectedTextColor, std::move(color), "selectedTextColor");
}
void LSquareTab::setSelectedTextShadow(OptionalColor color)
{
    setObserved(m_selectedTextShadow, std::move(color), "selectedTextShadow");
}

// Handing in the image already held does nothing, which avoids a needless redraw. A different
// image is taken as an ordinary picture, so the mask flag is cleared.
void LSquareTab::setImage(Ref<Image> image)
{
    if (image.get() == m_image.get())
        return;
    setObserved(m_image, std::move(image), "image");
    m_isMaskImage = false;
}

void LSquareTab::setMaskImage(Ref<Image> image)
{
    setImage(std::move(image));
    // Has to come after setImage, which clears the flag whenever the image changes.
    m_isMaskImage = true;
}

void LSquareTab::observeValueForKeyPath_ofObject_change_context(
    const std::string& keyPath, Object& object, const KeyValueChange&, void*)
{
    // Notifications about other objects are ignored. One key can pass several of the tests below:
    // "topColor" both requests a redraw and drops the normal gradient, while "text" only requests
    // a redraw.
    if (&object != this || keyPath.empty())
        return;
    if (squareTabNamesHold(propertiesThatRequireRedisplay(), keyPath))
        setNeedsDisplay();
    if (squareTabNamesHold(propertiesThatInvalideNormalGradient(), keyPath))
        invalidateNormalGradient();
    if (squareTabNamesHold(propertiesThatInvalideSelectedGradient(), keyPath))
        invalidateSelectedGradient();
}

void LSquareTab::setSelected(bool selected)
{
    // Leaving early on an unchanged state means the triangle is added or removed only on a real
    // transition.
    if (selected == isSelected())
        return;
    Control::setSelected(selected);
    if (selected)
        addSelectionTriangle();
    else
        removeSelectionTriangle();
    // The selected state is not among the observed keys, so the redraw has to be requested here.
    setNeedsDisplay();
}

// Each completed touch flips the state, so touching a selected tab deselects it.
void LSquareTab::handleTouchUp()
{
    setSelected(!isSelected());
}

// ---- geometry

Rect LSquareTab::drawableBounds() const
{
    // The area of the gradient, and the base for text and image placement. The margin of one
    // border width is what the shifted edge copies use up: with bounds 100 by 40 and a border of 2
    // it is 96 by 36 at (2, 2).
    return inset(bounds(), m_borderWidth, m_borderWidth);
}

Size LSquareTab::fontSize() const
{
    // Without text or font the size is zero, so imageSize reserves no text height.
    if (m_text.empty() || !m_font)
        return {};
    return TextEngine::sizeOfText(m_text, *m_font);
}

// Text narrower than the drawable area gets a box 4 points narrower than that area, and centred
// alignment does the rest. In a 96 by 36 area at (2, 2), text 60 by 17 gets a box 92 wide at x 4;
// at the bottom its y is 38 - 2 - 17 = 19, which leaves 2 points below it.
Rect LSquareTab::fontRect(bool atBottom) const
{
    const Rect d = drawableBounds();
    const Size s = fontSize();
    const float width = s.width < d.size.width ? d.size.width - 4 : s.width;
    const float y = atBottom ? d.maxY() - 2 - s.height : midY(d) - s.height * 0.5f;
    return Rect::make(midX(d) - width * 0.5f, y, width, s.height);
}

Size LSquareTab::imageSize() const
{
    if (!m_image)
        return {};
    const Rect d = drawableBounds();
    // The 6 points are three gaps of 2: above the image, between image and text, and below the
    // text. A 96 by 36 area with text 17 high leaves 92 by 13.
    const Size space { d.size.width - 4, d.size.height - fontSize().height - 6 };
    Size size = m_image->size();
    if (size.width > space.width || size.height > space.height) {
        // The smaller ratio makes both sides fit and keeps the proportions. For a 26 by 26 image
        // in 92 by 13, the ratios are 0.5 and about 3.5, so it becomes 13 by 13. Images that
        // already fit are not enlarged.
        const float scale = std::min(space.height / size.height, space.width / size.width);
        size = { size.width * scale, size.height * scale };
    }
    return size;
}

Rect LSquareTab::imageRect() const
{
    if (!m_image)
        return {};
    const Rect d = drawableBounds();
    const Size size = imageSize();
    // Centred across, 2 points below the top of the drawable area. The 13 point image from a 100
    // by 40 tab with a border of 2 runs from y 4 to 17, just above text starting at 19.
    return Rect::make(midX(d) - size.width * 0.5f, d.minY() + 2, size.width, size.height);
}

// ---- gradients

Ref<Gradient> LSquareTab::newGradientWithTopColor_bottomColor(const OptionalColor& top, const OptionalColor& bottom)
{
    // A missing colour becomes fully transparent, so a gradient with only one colour set fades out
    // towards the other end.
    const Color clear { 0, 0, 0, 0 };
    return Gradient::gradientWithColors({ top.value_or(clear), bottom.value_or(clear) }, { 0, 1 });
}

// Built on first use and reused until a change of topColor or bottomColor drops it. The tab keeps
// ownership, so use the reference at once and do not store it.
Gradient& LSquareTab::createNormalGradient()
{
    if (!m_normalGradient)
        m_normalGradient = newGradientWithTopColor_bottomColor(m_topColor, m_bottomColor);
    return *m_normalGradient;
}

Gradient& LSquareTab::createSelectedGradient()
{
    if (!m_selectedGradient)
        m_selectedGradient = newGradientWithTopColor_bottomColor(m_selectedTopColor, m_selectedBottomColor);
    return *m_selectedGradient;
}

// White going from 10 to 40 percent opacity. It depends on no property, so no key change needs to
// drop it.
Gradient& LSquareTab::createShineGradient()
{
    if (!m_shineGradient)
        m_shineGradient = Gradient::gradientWithColors({ Color::gray(1, 0.1f), Color::gray(1, 0.4f) }, { 0, 1 });
    return *m_shineGradient;
}

// ---- drawing

void LSquareTab::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    // Counts only passes that had a context to draw into.
    ++m_drawCount;
    context->saveGState();
    // The state is a set of bits, so the selected look is used even when other state bits are set
    // too.
    if (state() & ControlStateSelected)
        drawSelected_context(*context);
    else
        drawNormal_context(*context);
    context->restoreGState();
}

// Paints from back to front. With a border of 2 in a 100 by 40 tab, the light shape covers (0, 0)
// to (96, 36), the dark one (4, 4) to (100, 40), and the gradient (2, 2) to (98, 38) on top. What
// stays visible is a light edge at the top and left and a dark one at the bottom and right. Both
// are filled shapes, so they show through a translucent gradient.
void LSquareTab::drawNormal_context(GraphicsContext& context)
{
    drawLightRect_inContext_withColor(context, m_borderLight);
    drawDarkRect_inContext_withColor(context, m_borderDark);
    drawNormalGradientInContext_inRect(context, drawableBounds());
    drawNormalTextInContext(context);
    drawNormalImageInContext(context);
}

void LSquareTab::drawSelected_context(GraphicsContext& context)
{
    drawLightRect_inContext_withColor(context, m_selectedBorderLight);
    drawDarkRect_inContext_withColor(context, m_selectedBorderDark);
    drawSelectedGradientInContext_inRect(context, drawableBounds());
    drawSelectedTextInContext(context);
    drawSelectedImageInContext(context);
    // The shine goes last so that it lies over the text and image as well as the gradient.
    if (m_drawShine)
        drawShineGradientInContext_inRect(context, drawableBounds());
}

void LSquareTab::drawLightRect_inContext_withColor(GraphicsContext& context, const OptionalColor& color)
{
    if (!color)
        return;
    context.saveGState();
    // Moves the shape up and left by one border width, using exactly the margin that
    // drawableBounds leaves.
    context.translateCTM(-m_borderWidth, -m_borderWidth);
    context.beginPath();
    addRoundedRectToContext(context, drawableBounds(), m_cornerRadius);
    context.setFillColor(*color);
    context.fillPath();
    context.restoreGState();
}

void LSquareTab::drawDarkRect_inContext_withColor(GraphicsContext& context, const OptionalColor& color)
{
    if (!color)
        return;
    context.saveGState();
    context.translateCTM(m_borderWidth, m_borderWidth);
    context.beginPath();
    addRoundedRectToContext(context, drawableBounds(), m_cornerRadius);
    context.setFillColor(*color);
    context.fillPath();
    context.restoreGState();
}

// Narrows the context's clip and does not restore it, so callers must wrap it in saveGState and
// restoreGState.
void LSquareTab::clipContext_toRoundedRect(GraphicsContext& context, const Rect& rect)
{
    context.beginPath();
    addRoundedRectToContext(context, rect, m_cornerRadius);
    context.clip();
}

void LSquareTab::drawGradient_inContext_withRect(Gradient& gradient, GraphicsContext& context, const Rect& rect)
{
    context.saveGState();
    clipContext_toRoundedRect(context, rect);
    // The colours run straight down from the top edge to the bottom edge. The clip does the
    // rounding, since the gradient itself has no shape.
    context.drawLinearGradient(gradient, { rect.minX(), rect.minY() }, { rect.minX(), rect.maxY() }, 0);
    context.restoreGState();
}

void LSquareTab::drawNormalGradientInContext_inRect(GraphicsContext& context, const Rect& rect)
{
    drawGradient_inContext_withRect(createNormalGradient(), context, rect);
}

void LSquareTab::drawSelectedGradientInContext_inRect(GraphicsContext& context, const Rect& rect)
{
    drawGradient_inContext_withRect(createSelectedGradient(), context, rect);
}

// Lights the upper part of the tab with a curved lower edge. The ellipse is twice as wide as d and
// centred on its top edge, so only its lower half falls inside. For a 96 by 36 area at (2, 2) it
// spans x -46 to 146 and y -16 to 20, reaching halfway down in the middle and slightly less at the
// sides.
void LSquareTab::drawShineGradientInContext_inRect(GraphicsContext& context, const Rect& d)
{
    Gradient& shine = createShineGradient();
    context.saveGState();
    context.clipToRect(d);
    context.beginPath();
    context.addEllipseInRect(
        Rect::make(d.minX() - d.size.width * 0.5f, d.minY() - d.size.height * 0.5f, 2 * d.size.width, d.size.height));
    context.clip(PathFillRule::EvenOdd);
    // The gradient spans the full height although the clip ends about halfway, so the visible part
    // only reaches roughly 25 percent opacity.
    context.drawLinearGradient(shine, { midX(d), d.minY() }, { midX(d), d.maxY() }, 0);
    context.restoreGState();
}

void LSquareTab::drawTextInContext_inRect_withColor(
    GraphicsContext& context, const Rect& rect, const OptionalColor& color)
{
    if (m_text.empty() || !m_font)
        return;
    context.saveGState();
    context.setTextDrawingMode(TextDrawingMode::Fill);
    // Text without a colour is drawn in opaque black.
    context.setFillColor(color.value_or(Color { 0, 0, 0, 1 }));
    context.drawText(m_text, *m_font, rect, TextAlignment::Center, LineBreakMode::TailTruncation);
    context.restoreGState();
}

void LSquareTab::drawTextInContext_withColor_withShadow(
    GraphicsContext& context, const OptionalColor& color, const OptionalColor& shadow)
{
    if (m_text.empty())
        return;
    const Rect box = fontRect(true);
    // The shadow is a second copy of the text half a point lower. It must be drawn first so that
    // the real text covers it.
    if (shadow)
        drawTextInContext_inRect_withColor(context, offset(box, 0, 0.5f), shadow);
    drawTextInContext_inRect_withColor(context, box, color);
}

void LSquareTab::drawNormalTextInContext(GraphicsContext& context)
{
    drawTextInContext_withColor_withShadow(context, m_textColor, m_textShadow);
}

void LSquareTab::drawSelectedTextInContext(GraphicsContext& context)
{
    context.saveGState();
    // Selected text gets its shadow from the context, offset by (-1, 1) without blur, so no second
    // text copy is requested. The surrounding save and restore keep this shadow off the image and
    // shine drawn afterwards.
    context.setShadowWithColor({ -1, 1 }, 0, Color { 0, 0, 0, 0.6f });
    drawTextInContext_withColor_withShadow(context, m_selectedTextColor, std::nullopt);
    context.restoreGState();
}

void LSquareTab::drawImageInContext(GraphicsContext& context)
{
    drawImageInContext_rect(context, imageRect());
}

void LSquareTab::drawImageInContext_rect(GraphicsContext& context, const Rect& rect)
{
    if (m_image)
        context.drawImage(rect, *m_image);
}

void LSquareTab::drawMaskImageInContext_withColor(GraphicsContext& context, const OptionalColor& color)
{
    if (!m_image)
        return;
    const Rect rect = imageRect();
    context.saveGState();
    context.drawImage(rect, *m_image);
    // The picture's alpha, upright over its rectangle, tinted in the colour.
    context.clipToMask(rect, *m_image);
    // Fills through the mask, so the colour lands only where the picture has coverage. The clip is
    // undone by restoreGState below.
    context.setFillColor(color.value_or(Color { 0, 0, 0, 1 }));
    context.fillRect(rect);
    context.restoreGState();
}

void LSquareTab::drawNormalImageInContext(GraphicsContext& context)
{
    // A mask image follows the normal text colour, so caption and icon match.
    if (m_isMaskImage)
        drawMaskImageInContext_withColor(context, m_textColor);
    else
        drawImageInContext(context);
}

void LSquareTab::drawSelectedImageInContext(GraphicsContext& context)
{
    // When selected, a mask image is tinted white whatever the selected text colour is.
    if (m_isMaskImage)
        drawMaskImageInContext_withColor(context, Color { 1, 1, 1, 1 });
    else
        drawImageInContext(context);
}

// ---- selection triangle

LSquareTabSelectionTriangle* LSquareTab::selectionTriangle() const
{
    // Yields null both when no view has the tag and when the tagged view is of another class, so
    // callers test the result.
    return dynamic_cast<LSquareTabSelectionTriangle*>(viewWithTag(kSelectionTriangleTag));
}

void LSquareTab::addSelectionTriangle()
{
    if (selectionTriangle())
        return;
    auto triangle = makeRef<LSquareTabSelectionTriangle>(Rect {});
    // Takes the colour at the lower end of the selected gradient, so the triangle continues the
    // tab's bottom edge. Colours and width are copied at this moment and are not linked to the
    // tab's properties.
    triangle->setColor(m_selectedBottomColor);
    triangle->setBorderColor(m_selectedBorderDark);
    triangle->setBorderWidth(m_borderWidth);
    triangle->setTag(kSelectionTriangleTag);
    addSubview(*triangle);
    // The triangle was created with an empty frame and stays invisible until layoutSubviews gives
    // it one.
    setNeedsLayout();
}

void LSquareTab::removeSelectionTriangle()
{
    if (LSquareTabSelectionTriangle* triangle = selectionTriangle())
        triangle->removeFromSuperview();
}

void LSquareTab::layoutSubviews()
{
    LTabbedStackTab::layoutSubviews();
    if (LSquareTabSelectionTriangle* triangle = selectionTriangle()) {
        const Rect d = drawableBounds();
        // At most 32 points wide, or the width of the drawable area on a narrower tab.
        const float t = std::min(d.size.width, 32.0f);
        // Hangs from the bottom of the drawable area and reaches outside the tab. With a height of
        // 40 and a border of 2 it runs from y 38 to 56, so clipping the tab to its bounds would
        // cut most of it off.
        triangle->setFrame(Rect::make(midX(d) - t * 0.5f, d.maxY(), t, 18));
    }
}

// ---- semicircle backdrop

QV_DEFINE_CLASS(LSemiCircleTabBackground, platform::View, builder)
{
    builder.property("color", &LSemiCircleTabBackground::color, &LSemiCircleTabBackground::setColor);
    builder.property("borderColor", &LSemiCircleTabBackground::borderColor, &LSemiCircleTabBackground::setBorderColor);
    builder.property("borderColorLight", &LSemiCircleTabBackground::borderColorLight,
        &LSemiCircleTabBackground::setBorderColorLight);
    builder.property("borderWidth", &LSemiCircleTabBackground::borderWidth, &LSemiCircleTabBackground::setBorderWidth);
}

LSemiCircleTabBackground::LSemiCircleTabBackground()
    : LSemiCircleTabBackground(Rect {})
{
}

LSemiCircleTabBackground::LSemiCircleTabBackground(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color { 0, 0, 0, 0 });
    setOpaque(false);
    observeSelf(*this, backdropProperties());
}

LSemiCircleTabBackground::~LSemiCircleTabBackground()
{
    KeyValueObserving::removeObserver(*this, *this);
}

void LSemiCircleTabBackground::setColor(std::optional<Color> color)
{
    announce(*this, m_color, std::move(color), "color");
}
void LSemiCircleTabBackground::setBorderColor(std::optional<Color> color)
{
    announce(*this, m_borderColor, std::move(color), "borderColor");
}
void LSemiCircleTabBackground::setBorderColorLight(std::optional<Color> color)
{
    announce(*this, m_borderColorLight, std::move(color), "borderColorLight");
}
void LSemiCircleTabBackground::setBorderWidth(float width)
{
    announce(*this, m_borderWidth, width, "borderWidth");
}

void LSemiCircleTabBackground::observeValueForKeyPath_ofObject_change_context(
    const std::string& keyPath, Object& object, const KeyValueChange&, void*)
{
    if (&object == this && squareTabNamesHold(backdropProperties(), keyPath))
        setNeedsDisplay();
}

// Draws the upper half of an ellipse by making it twice as high as q and clipping to q. It is a
// true semicircle only when q is half as high as it is wide. A missing colour draws nothing.
void LSemiCircleTabBackground::drawSemiCircleWithRect_inContext_withColor(
    const Rect& q, GraphicsContext& context, const std::optional<Color>& color)
{
    if (!color)
        return;
    context.saveGState();
    context.clipToRect(q);
    context.setFillColor(*color);
    context.fillEllipseInRect(Rect::make(q.origin.x, q.origin.y, q.size.width, 2 * q.size.height));
    context.restoreGState();
}

void LSemiCircleTabBackground::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    const float bw = m_borderWidth;
    // Leaves room at the sides for the shifted copies while keeping the base on the bottom edge.
    // With bounds 40 by 20 and a border of 2, the inset gives (3, 1) sized 34 by 18, and the
    // offset moves it to y 2 through 20.
    const Rect q = offset(inset(bounds(), bw + 1, 1), 0, 1);
    context->saveGState();
    // Three layers from back to front: light shifted left and up by 1, dark shifted right, and the
    // fill in place. In the 40 wide example they span x 1 to 35, 5 to 39 and 3 to 37, so thin rims
    // remain on either side.
    context->translateCTM(-bw, -1);
    drawSemiCircleWithRect_inContext_withColor(q, *context, m_borderColorLight);
    context->restoreGState();
    context->saveGState();
    context->translateCTM(bw, 0);
    drawSemiCircleWithRect_inContext_withColor(q, *context, m_borderColor);
    context->restoreGState();
    drawSemiCircleWithRect_inContext_withColor(q, *context, m_color);
}

// ---- semicircle tab

QV_DEFINE_CLASS(LSemiCircleTab, LSquareTab, builder)
{
}

LSemiCircleTab::LSemiCircleTab()
    : LSemiCircleTab(Rect {})
{
}

LSemiCircleTab::LSemiCircleTab(const Rect& frame)
    : LSquareTab(frame)
{
    setDrawShine(false);
}

LSemiCircleTabBackground* LSemiCircleTab::tabImageBackground() const
{
    return dynamic_cast<LSemiCircleTabBackground*>(viewWithTag(kBackgroundTag));
}

void LSemiCircleTab::setTabImageView(Ref<ImageView> imageView)
{
    // Setting the view already held is a no-op, so it is not removed and added again.
    if (imageView.get() == m_tabImageView.get())
        return;
    if (m_tabImageView)
        m_tabImageView->removeFromSuperview();
    m_tabImageView = std::move(imageView);
    if (m_tabImageView) {
        // The backdrop goes in before the picture so that the picture lies above it. Passing null
        // removes both.
        showTabBackground();
        addSubview(*m_tabImageView);
    } else {
        hideTabBackground();
    }
}

void LSemiCircleTab::showTabBackground()
{
    if (tabImageBackground())
        return;
    auto backdrop = makeRef<LSemiCircleTabBackground>(Rect {});
    backdrop->setTag(kBackgroundTag);
    // Starts with the tab's unselected colours; setSelected replaces them when it runs.
    backdrop->setColor(topColor());
    backdrop->setBorderColor(borderDark());
    backdrop->setBorderWidth(borderWidth());
    addSubview(*backdrop);
    setNeedsLayout();
}

void LSemiCircleTab::hideTabBackground()
{
    if (LSemiCircleTabBackground* backdrop = tabImageBackground())
        backdrop->removeFromSuperview();
}

void LSemiCircleTab::setSelected(bool selected)
{
    // The base method returns early when nothing changes, but the code below runs on every call.
    // Repeating the current state therefore copies the tab's colours to the backdrop again.
    LSquareTab::setSelected(selected);
    LSemiCircleTabBackground* backdrop = tabImageBackground();
    if (selected) {
        if (m_tabImageView && !m_tabImageView->animationImages().empty())
            m_tabImageView->startAnimating();
        if (backdrop) {
            backdrop->setColor(selectedTopColor());
            backdrop->setBorderColor(selectedBorderDark());
            backdrop->setBorderColorLight(selectedBorderLight());
        }
    } else {
        if (m_tabImageView && m_tabImageView->isAnimating()) {
            m_tabImageView->stopAnimating();
            // Puts the first frame back so the picture does not rest on whichever frame was
            // showing. front() needs a non-empty list; this class starts an animation only when
            // there are frames.
            m_tabImageView->setImage(m_tabImageView->animationImages().front());
        }
        if (backdrop) {
            backdrop->setColor(topColor());
            backdrop->setBorderColor(borderDark());
            backdrop->setBorderColorLight(borderLight());
        }
    }
}

void LSemiCircleTab::layoutSubviews()
{
    // The base pass comes first and places the selection triangle, which is needed even when there
    // is no picture and this method returns early.
    LSquareTab::layoutSubviews();
    LSemiCircleTabBackground* backdrop = tabImageBackground();
    if (!backdrop || !m_tabImageView)
        return;
    const Rect d = drawableBounds();
    const Size space { d.size.width - 10, d.size.height - 5 };
    // The size is read from the bounds that setFrame overwrites below, so a repeated layout does
    // not shrink the picture again. In a 96 by 36 area the space is 86 by 31: a 62 by 62 picture
    // is scaled to 31 by 31, which then fits as it is.
    Size size = m_tabImageView->bounds().size;
    if (size.width > space.width || size.height > space.height) {
        const float scale = std::min(space.height / size.height, space.width / size.width);
        size = { size.width * scale, size.height * scale };
    }
    const float w = size.width, h = size.height;
    // Five points wider than the picture on each side and 5 higher at the top. For a 31 by 31
    // picture in an area at (2, 2) sized 96 by 36, the frame is (29.5, -18.5) sized 41 by 20.5, so
    // its base meets the area's top edge at y 2. That exact fit holds for square pictures.
    backdrop->setFrame(Rect::make(midX(d) - (w + 10) * 0.5f, d.minY() - w * 0.5f - 5, w + 10, h * 0.5f + 5));
    // Raised by half its width, so a square picture sits half above and half below the top edge: y
    // -13.5 to 17.5 in the same example.
    m_tabImageView->setFrame(Rect::make(midX(d) - w * 0.5f, d.minY() - w * 0.5f, w, h));
    bringSubviewToFront(*m_tabImageView);
}
