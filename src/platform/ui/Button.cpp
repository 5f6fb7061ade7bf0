/*
 * Shows a title, image and background chosen by the control's current state. The setters for these
 * looks store into one map keyed by state bits and then call refreshContent, which hands the
 * current title, colour and image to the label and image view and asks for layout and drawing.
 * State changes take the same route through stateDidChange. The background, the rounded panel and
 * the highlight effects have no subview: drawRect paints them from the same map and flags.
 */
#include "platform/ui/Button.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace platform {

QV_DEFINE_CLASS(Button, Control, builder)
{
    builder.property("title", &Button::title, &Button::setTitle);
    // Goes through the integer accessors, where 1 means rounded and any other number gives a
    // custom button.
    builder.property("buttonType", &Button::buttonTypeValue, &Button::setButtonTypeValue);
    builder.property(
        "showsTouchWhenHighlighted", &Button::showsTouchWhenHighlighted, &Button::setShowsTouchWhenHighlighted);
    builder.property(
        "adjustsImageWhenHighlighted", &Button::adjustsImageWhenHighlighted, &Button::setAdjustsImageWhenHighlighted);
}

Button::Button()
    : Button(Rect {})
{
}

Button::Button(const Rect& frame)
    : Control(frame)
    , m_titleLabel(makeRef<Label>())
    , m_imageView(makeRef<ImageView>())
{
    setOpaque(false);
    m_titleLabel->setFont(Label::boldSystemFontOfSize(15));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setLineBreakMode(LineBreakMode::MiddleTruncation);
    m_imageView->setContentMode(ViewContentMode::Center);
    addSubview(*m_imageView);
    addSubview(*m_titleLabel);
    refreshContent();
}

Ref<Button> Button::buttonWithType(ButtonType type)
{
    auto button = makeRef<Button>();
    button->setButtonType(type);
    return button;
}

// The refresh is needed because the default title colour depends on the type, as does the panel in
// drawRect.
void Button::setButtonType(ButtonType type)
{
    m_type = type;
    refreshContent();
}

// Uses find, not operator[], so that a read never adds an entry: drawRect takes the mere presence
// of a highlighted entry as a look of its own.
const Button::Looks* Button::looksFor(uint32_t state) const
{
    auto found = m_looks.find(state);
    return found == m_looks.end() ? nullptr : &found->second;
}

// The fallback runs per field, not per entry: a highlighted entry holding only a title still gets
// its image from the normal one. For highlighted and selected together the order is both,
// highlighted, selected, normal. For other states the middle candidates just repeat s. The field
// must test as false when unset; if nothing is found the result is an empty optional or a null
// reference.
template <typename F> auto Button::lookup(uint32_t s, F field) const
{
    // The exact state, then highlighted or selected alone, then normal.
    for (uint32_t candidate : { s, s & ControlStateHighlighted ? uint32_t(ControlStateHighlighted) : s,
             s & ControlStateSelected ? uint32_t(ControlStateSelected) : s, uint32_t(ControlStateNormal) }) {
        if (const Looks* looks = looksFor(candidate); looks && field(*looks))
            return field(*looks);
    }
    return decltype(field(Looks {})) {};
}

void Button::setTitle_forState(const std::string& title, uint32_t s)
{
    // An empty title is still a set value, so it ends the lookup and shows no text instead of the
    // normal title.
    m_looks[s].title = title;
    refreshContent();
}

std::string Button::titleForState(uint32_t s) const
{
    auto title = lookup(s, [](const Looks& l) { return l.title; });
    return title.value_or(std::string());
}

void Button::setTitleColor_forState(const Color& color, uint32_t s)
{
    m_looks[s].titleColor = color;
    refreshContent();
}

Color Button::titleColorForState(uint32_t s) const
{
    auto color = lookup(s, [](const Looks& l) { return l.titleColor; });
    if (color)
        return *color;
    // Rounded buttons show a blue title; custom ones white.
    return m_type == ButtonType::RoundedRect ? Color { 0.2f, 0.3f, 0.5f, 1 } : Color { 1, 1, 1, 1 };
}

void Button::setImage_forState(Ref<Image> image, uint32_t s)
{
    // A null image counts as unset, so the lookup moves on to the next candidate, though the entry
    // itself stays in the map.
    m_looks[s].image = std::move(image);
    refreshContent();
}

Ref<Image> Button::imageForState(uint32_t s) const
{
    return lookup(s, [](const Looks& l) { return l.image; });
}

void Button::setBackgroundImage_forState(Ref<Image> image, uint32_t s)
{
    m_looks[s].backgroundImage = std::move(image);
    refreshContent();
}

void Button::setStretchableBackgroundImage_forState(Ref<StretchableImage> image, uint32_t s)
{
    setBackgroundImage_forState(image ? image->image() : nullptr, s);
}

Ref<Image> Button::backgroundImageForState(uint32_t s) const
{
    return lookup(s, [](const Looks& l) { return l.backgroundImage; });
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts)
{
    m_adjustsImageWhenHighlighted = adjusts;
    setNeedsDisplay();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts)
{
    m_adjustsImageWhenDisabled = adjusts;
    setNeedsDisplay();
}

void Button::setShowsTouchWhenHighlighted(bool shows)
{
    m_showsTouchWhenHighlighted = shows;
    setNeedsDisplay();
}

void Button::setContentEdgeInsets(EdgeInsets insets)
{
    m_contentEdgeInsets = insets;
    // Layout is enough here: the insets place the label and image view, while drawRect paints over
    // the full bounds.
    setNeedsLayout();
}

void Button::stateDidChange()
{
    refreshContent();
}

void Button::refreshContent()
{
    uint32_t s = state();
    m_titleLabel->setText(titleForState(s));
    m_titleLabel->setTextColor(titleColorForState(s));
    m_imageView->setImage(imageForState(s));
    // A dimmed image is drawn by this view (over its own image view's place).
    bool dim = (isHighlighted() && m_adjustsImageWhenHighlighted) || (!isEnabled() && m_adjustsImageWhenDisabled);
    // Only a disabled button fades its image view. A press on an enabled one leaves alpha at 1 and
    // is shown by drawRect.
    m_imageView->setAlpha(dim && !isEnabled() ? 0.45f : 1.0f);
    // A new title or image may differ in size, and the background and highlight depend on the
    // state, so both passes are requested.
    setNeedsLayout();
    setNeedsDisplay();
}

// Ignores the offered size and returns the natural one. The insets pad the title and image but not
// the background, which only sets a minimum. Title 60x18, image 20x24 and insets of 5 give 90x34;
// a 100x30 background makes that 100x34.
Size Button::sizeThatFits(Size) const
{
    Size title = m_titleLabel->text().empty() ? Size {} : m_titleLabel->sizeThatFits({});
    Ref<Image> image = currentImage();
    Size imageSize = image ? image->size() : Size {};
    float w = title.width + imageSize.width + m_contentEdgeInsets.left + m_contentEdgeInsets.right;
    float h = std::max(title.height, imageSize.height) + m_contentEdgeInsets.top + m_contentEdgeInsets.bottom;
    if (Ref<Image> background = currentBackgroundImage()) {
        w = std::max(w, background->size().width);
        h = std::max(h, background->size().height);
    }
    return { std::ceil(w), std::ceil(h) };
}

void Button::layoutSubviews()
{
    Rect b = bounds();
    Rect content = Rect::make(b.origin.x + m_contentEdgeInsets.left, b.origin.y + m_contentEdgeInsets.top,
        b.size.width - m_contentEdgeInsets.left - m_contentEdgeInsets.right,
        b.size.height - m_contentEdgeInsets.top - m_contentEdgeInsets.bottom);
    Ref<Image> image = currentImage();
    Size imageSize = image ? image->size() : Size {};
    Size titleSize = m_titleLabel->text().empty() ? Size {} : m_titleLabel->sizeThatFits({});
    // The title gives way before the image and never gets a negative width. In a content width of
    // 100 with an image of 20, a title of 90 is cut to 80 and the pair starts at the left edge; a
    // title of 40 leaves 40 spare, so the pair starts 20 in.
    titleSize.width = std::min(titleSize.width, std::max(content.size.width - imageSize.width, 0.0f));
    float x = content.origin.x + (content.size.width - imageSize.width - titleSize.width) / 2;
    m_imageView->setFrame(Rect::make(
        x, content.origin.y + (content.size.height - imageSize.height) / 2, imageSize.width, imageSize.height));
    m_titleLabel->setFrame(Rect::make(x + imageSize.width,
        content.origin.y + (content.size.height - titleSize.height) / 2, titleSize.width, titleSize.height));
}

void Button::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    Rect b = bounds();
    if (m_type == ButtonType::RoundedRect) {
        // A stroke of width 1 reaches half a unit to each side of its path, so the half-unit inset
        // keeps the border within the bounds.
        Rect panel = Rect::make(b.origin.x + 0.5f, b.origin.y + 0.5f, b.size.width - 1, b.size.height - 1);
        context->saveGState();
        context->setFillColor(isHighlighted() ? Color { 0.2f, 0.4f, 0.9f, 1 } : Color { 1, 1, 1, 1 });
        context->addRoundedRect(panel, 8);
        context->fillPath();
        context->setStrokeColor({ 0.55f, 0.55f, 0.6f, 1 });
        context->setLineWidth(1);
        context->addRoundedRect(panel, 8);
        context->strokePath();
        context->restoreGState();
    }
    Ref<Image> background = currentBackgroundImage();
    if (background)
        context->drawImage(b, *background);
    // Highlighted without a look of its own: darken what is drawn so the press shows.
    bool ownHighlight = looksFor(ControlStateHighlighted) != nullptr;
    // Any entry for the highlighted state, even just a title colour, turns this darkening off, and
    // so does having neither background nor image. The fill covers the whole bounds.
    if (isHighlighted() && m_adjustsImageWhenHighlighted && !ownHighlight && (background || currentImage())) {
        context->saveGState();
        context->setFillColor({ 0, 0, 0, 0.3f });
        context->fillRect(b);
        context->restoreGState();
    }
    if (isHighlighted() && m_showsTouchWhenHighlighted) {
        // The glow is centred on the button, not on the touch point, and reaches the nearer edges:
        // 100x40 gives a radius of 20 around (50, 20).
        float r = std::min(b.size.width, b.size.height) / 2;
        Point c { b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2 };
        auto glow = Gradient::gradientWithColors({ { 1, 1, 1, 0.8f }, { 1, 1, 1, 0 } });
        context->drawRadialGradient(*glow, c, 0, c, r, 0);
    }
}

} // namespace platform
