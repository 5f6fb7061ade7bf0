/*
 * Shows a string in a view. The setters store what affects the look and end in textChanged(),
 * which asks for a redraw; nothing measured is cached, so font, wrapping and position are worked
 * out again at each drawing. drawRect() finds the text's rectangle and hands it to
 * drawTextInRect(); both steps use fontForDrawing() and effectiveLineBreakMode(), which keeps
 * measured and drawn text in agreement. sizeThatFits() measures with the label's own font, before
 * any shrinking.
 */
#include "platform/ui/Label.h"

#include "platform/foundation/Assert.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace platform {

QV_DEFINE_CLASS(Label, View, builder)
{
    builder.property("text", &Label::text, &Label::setText);
    builder.property("numberOfLines", &Label::numberOfLines, &Label::setNumberOfLines);
    builder.property("textAlignment", &Label::textAlignmentValue, &Label::setTextAlignmentValue);
    builder.property("minimumFontSize", &Label::minimumFontSize, &Label::setMinimumFontSize);
    builder.property(
        "adjustsFontSizeToFitWidth", &Label::adjustsFontSizeToFitWidth, &Label::setAdjustsFontSizeToFitWidth);
}

Ref<Font> Label::systemFontOfSize(float size)
{
    return Font::fontWithName_size("Helvetica", size);
}

Ref<Font> Label::boldSystemFontOfSize(float size)
{
    return Font::fontWithName_size("Helvetica-Bold", size);
}

Label::Label()
    : Label(Rect {})
{
}

Label::Label(const Rect& frame)
    : View(frame)
    , m_font(systemFontOfSize(17))
{
    // The measuring and drawing methods dereference m_font without a check, so the label must
    // start with a font.
    QV_ASSERT(m_font, "the text engine has no system font");
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void Label::textChanged()
{
    setNeedsDisplay();
}

void Label::setText(const std::string& text)
{
    // Setting the same text again costs no redraw.
    if (text == m_text)
        return;
    m_text = text;
    textChanged();
}

void Label::setFont(Ref<Font> font)
{
    // Keeps the rule that m_font is not null: passing none restores the default.
    if (!font)
        font = systemFontOfSize(17);
    m_font = std::move(font);
    textChanged();
}

void Label::setTextColor(const Color& color)
{
    m_textColor = color;
    textChanged();
}

void Label::setHighlightedTextColor(std::optional<Color> color)
{
    m_highlightedTextColor = color;
    textChanged();
}

void Label::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    textChanged();
}

void Label::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    textChanged();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    textChanged();
}

void Label::setTextAlignmentValue(int32_t alignment)
{
    // Clamped before the cast, so a number from a property cannot become an enumerator outside 0
    // to 2; 7 ends as 2.
    setTextAlignment(TextAlignment(std::clamp(alignment, 0, 2)));
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    textChanged();
}

void Label::setNumberOfLines(int32_t lines)
{
    // A negative count becomes 0, which means as many lines as fit.
    m_numberOfLines = std::max(lines, 0);
    textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSizeToFitWidth = adjusts;
    textChanged();
}

void Label::setMinimumFontSize(float size)
{
    // NaN and infinity become 0, which fontForDrawing() takes as no minimum given, and then it
    // does not shrink the font.
    m_minimumFontSize = std::isfinite(size) ? std::max(size, 0.0f) : 0.0f;
    textChanged();
}

Ref<Font> Label::fontForDrawing() const
{
    // Shrinking applies to a single line; with more lines the text wraps instead.
    if (!m_adjustsFontSizeToFitWidth || m_numberOfLines != 1 || m_text.empty())
        return m_font;
    float width = bounds().size.width;
    float size = m_font->pointSize();
    // Without a minimum the limit is the font's own size, so the loop stops at once. A minimum
    // above that size is capped to it.
    float smallest = m_minimumFontSize > 0 ? std::min(m_minimumFontSize, size) : size;
    Ref<Font> font = m_font;
    // Whole points down to the minimum: the text engine measures in whole pixels anyway.
    while (TextEngine::sizeOfText(m_text, *font).width > width && size - 1 >= smallest) {
        // With size 17 and minimum 12.5 the last size tried is 13, since 12 would fall below the
        // limit. If a size has no font, the previous font stays and the loop goes on.
        size -= 1;
        if (Ref<Font> smaller = m_font->fontWithSize(size))
            font = smaller;
    }
    return font;
}

LineBreakMode Label::effectiveLineBreakMode() const
{
    bool wraps = m_lineBreakMode == LineBreakMode::WordWrap || m_lineBreakMode == LineBreakMode::CharacterWrap;
    // One line never wraps; more lines always do (a truncation mode then only shortens the last).
    if (m_numberOfLines == 1)
        return wraps ? LineBreakMode::TailTruncation : m_lineBreakMode;
    return wraps ? m_lineBreakMode : LineBreakMode::WordWrap;
}

Rect Label::textRectForBounds(const Rect& area) const
{
    Ref<Font> font = fontForDrawing();
    float lineHeight = std::ceil(font->lineHeight());
    // The height is capped at whole lines: three lines of a font 20.4 high take at most 3 * 21 =
    // 63, even in a taller area.
    float maxHeight
        = m_numberOfLines > 0 ? std::min(area.size.height, lineHeight * float(m_numberOfLines)) : area.size.height;
    LineBreakMode mode = effectiveLineBreakMode();
    Size needed = TextEngine::sizeOfText(m_text, *font, { area.size.width, maxHeight }, mode);
    float height = std::min(needed.height, maxHeight);
    // Centred in height but as wide as the area, so that horizontal alignment has the full width
    // to work with. Text 40 high in an area of 100 starts 30 down.
    return Rect::make(area.origin.x, area.origin.y + (area.size.height - height) / 2, area.size.width, height);
}

Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return { 0, 0 };
    float lineHeight = std::ceil(m_font->lineHeight());
    float maxHeight = m_numberOfLines > 0 ? lineHeight * float(m_numberOfLines) : 0;
    // A single line is measured with 0 in place of the offered width, since it does not wrap to
    // it.
    float width = m_numberOfLines == 1 ? 0 : size.width;
    Size needed = TextEngine::sizeOfText(m_text, *m_font, { width, maxHeight }, effectiveLineBreakMode());
    return { std::ceil(needed.width), std::ceil(needed.height) };
}

void Label::drawRect(const Rect&)
{
    drawTextInRect(textRectForBounds(bounds()));
}

void Label::drawTextInRect(const Rect& rect)
{
    GraphicsContext* context = currentGraphicsContext();
    // Outside a drawing pass there is no context, and the call does nothing.
    if (!context || m_text.empty())
        return;
    Color color = m_highlighted && m_highlightedTextColor ? *m_highlightedTextColor : m_textColor;
    // Scales the colour's own alpha, so a translucent colour fades in proportion: 0.5 becomes
    // 0.225.
    if (!m_enabled)
        color.alpha *= 0.45f;
    // Saved and restored so that the fill colour does not leak into what is drawn next.
    context->saveGState();
    context->setFillColor(color);
    context->drawText(m_text, *fontForDrawing(), rect, m_alignment, effectiveLineBreakMode());
    context->restoreGState();
}

} // namespace platform
