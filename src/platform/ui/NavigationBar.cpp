/*
 * Draws a bar with a vertical gradient behind a centred title. The title is held by a label
 * subview, which the title property reads and writes directly, while the tint is used when the bar
 * is drawn.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/GraphicsContext.h"

namespace platform {

QV_DEFINE_CLASS(NavigationBar, View, builder)
{
    builder.property("title", &NavigationBar::title, &NavigationBar::setTitle);
}

NavigationBar::NavigationBar()
    : NavigationBar(Rect::make(0, 0, 480, 32))
{
}

NavigationBar::NavigationBar(const Rect& frame)
    : View(frame)
    , m_titleLabel(makeRef<Label>())
{
    m_titleLabel->setFont(Label::boldSystemFontOfSize(18));
    m_titleLabel->setTextColor({ 1, 1, 1, 1 });
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    addSubview(*m_titleLabel);
}

void NavigationBar::setTintColor(std::optional<Color> color)
{
    m_tintColor = color;
    setNeedsDisplay();
}

void NavigationBar::layoutSubviews()
{
    // Keeps 60 points free on each side: a bar 480 wide gets a 360 wide title, and one narrower
    // than 120 gets a title of width 0, not a negative one.
    Rect b = bounds();
    m_titleLabel->setFrame(Rect::make(60, 0, std::max(b.size.width - 120, 0.0f), b.size.height));
}

void NavigationBar::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    Rect b = bounds();
    Color tint = m_tintColor.value_or(Color { 0.42f, 0.52f, 0.64f, 1 });
    // The tint lightened by 0.2 and capped at 1, so the default red of 0.42 starts at 0.62 at the
    // top.
    Color light { std::min(tint.red + 0.2f, 1.0f), std::min(tint.green + 0.2f, 1.0f), std::min(tint.blue + 0.2f, 1.0f),
        tint.alpha };
    auto gradient = Gradient::gradientWithColors({ light, tint });
    context->drawLinearGradient(*gradient, b.origin, { b.origin.x, b.maxY() }, 0);
}

} // namespace platform
