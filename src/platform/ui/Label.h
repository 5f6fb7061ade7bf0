#pragma once

// A view that shows text through the text engine: font, colour, alignment, a number
// of lines (0 for as many as fit), a line-break mode, and a font that may shrink down
// to a minimum size so that one line fits the width. It draws only when something
// it shows changed. Labels take no touches by default.

#include "platform/graphics/Font.h"
#include "platform/graphics/TextEngine.h"
#include "platform/ui/View.h"

#include <string>

namespace platform {

class Label : public View {
    QV_DECLARE_CLASS(Label)
public:
    Label();
    explicit Label(const Rect& frame);
    static Ref<Label> labelWithFrame(const Rect& frame) { return makeRef<Label>(frame); }

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    // Never none: a label without a font of its own uses the system font of 17 points.
    const Ref<Font>& font() const { return m_font; }
    void setFont(Ref<Font> font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    const std::optional<Color>& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::optional<Color> color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    int32_t textAlignmentValue() const { return int32_t(m_alignment); }
    void setTextAlignmentValue(int32_t alignment);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    int32_t numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int32_t lines);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    float minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(float size);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The font the text is drawn with now: the label's font, or a smaller one when it
    // shrinks to fit one line into the width.
    Ref<Font> fontForDrawing() const;
    // The rectangle (bounds coordinates) the text takes, centred vertically.
    Rect textRectForBounds(const Rect& bounds) const;

    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    // Draws the text in `rect` (bounds coordinates); subclasses override to add to it.
    virtual void drawTextInRect(const Rect& rect);

    // The mode the text engine gets for the number of lines.
    LineBreakMode effectiveLineBreakMode() const;

    static Ref<Font> systemFontOfSize(float size);
    static Ref<Font> boldSystemFontOfSize(float size);

private:
    void textChanged();

    std::string m_text;
    Ref<Font> m_font;
    Color m_textColor { 0, 0, 0, 1 };
    std::optional<Color> m_highlightedTextColor;
    bool m_highlighted = false;
    bool m_enabled = true;
    TextAlignment m_alignment = TextAlignment::Left;
    LineBreakMode m_lineBreakMode = LineBreakMode::TailTruncation;
    int32_t m_numberOfLines = 1;
    bool m_adjustsFontSizeToFitWidth = false;
    float m_minimumFontSize = 0;
};

} // namespace platform
