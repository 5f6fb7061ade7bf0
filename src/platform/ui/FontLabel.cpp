/*
 * Draws and measures a label through one of two paths, chosen by comparing the stored attributed
 * text's string with the label's current text. While they match, the text engine and the
 * attributed drawing call do the work; once they differ, the plain Label code does. Both
 * drawTextInRect and sizeThatFits make this test, so the size always belongs to the text that is
 * drawn.
 */
#include "platform/ui/FontLabel.h"

#include "platform/ui/GraphicsContext.h"

#include <cmath>

namespace platform {

QV_DEFINE_CLASS(FontLabel, Label, builder)
{
    (void)builder;
}

FontLabel::FontLabel() = default;

FontLabel::FontLabel(const Rect& frame)
    : Label(frame)
{
}

FontLabel::FontLabel(const Rect& frame, Ref<ZFont> font)
    : Label(frame)
{
    FontLabel::setZFont(std::move(font));
}

FontLabel::FontLabel(const Rect& frame, const std::string& fontFileName, float pointSize)
    : Label(frame)
{
    FontLabel::setZFont(ZFont::fontWithName_pointSize(fontFileName, pointSize));
}

void FontLabel::setZFont(Ref<ZFont> font)
{
    m_zFont = std::move(font);
    // The label's own font follows, so measuring and shrinking to fit use the same face.
    if (m_zFont)
        setFont(m_zFont->font());
    setNeedsDisplay();
}

void FontLabel::setZAttributedText(std::optional<AttributedText> text)
{
    m_attributedText = std::move(text);
    // The plain string is kept equal to the attributed one, which is what the later comparisons
    // rely on; clearing the attributed text also empties the label.
    setText(m_attributedText ? m_attributedText->text : std::string());
    setNeedsDisplay();
}

Size FontLabel::sizeThatFits(Size size) const
{
    if (!m_attributedText || m_attributedText->text != text())
        return Label::sizeThatFits(size);
    float width = numberOfLines() == 1 ? 0 : size.width;
    // Line height is rounded up before multiplying: 14.3 points and two lines give 15 * 2 = 30. A
    // line count of 0 passes 0.
    float maxHeight = numberOfLines() > 0 ? std::ceil(font()->lineHeight()) * float(numberOfLines()) : 0;
    Size needed
        = TextEngine::sizeOfAttributedText(*m_attributedText, *font(), { width, maxHeight }, effectiveLineBreakMode());
    return { std::ceil(needed.width), std::ceil(needed.height) };
}

void FontLabel::drawTextInRect(const Rect& rect)
{
    // Plain text set after the attributed text wins.
    if (!m_attributedText || m_attributedText->text != text())
        return Label::drawTextInRect(rect);
    GraphicsContext* context = currentGraphicsContext();
    if (!context || text().empty())
        return;
    Color color = textColor();
    // A text colour of alpha 0.8 is drawn at 0.36 when disabled; only the local copy changes.
    if (!isEnabled())
        color.alpha *= 0.45f;
    context->saveGState();
    context->setFillColor(color);
    context->drawAttributedText(*m_attributedText, *fontForDrawing(), rect, textAlignment(), effectiveLineBreakMode());
    context->restoreGState();
}

} // namespace platform
