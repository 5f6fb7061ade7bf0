#pragma once

// The custom-font renderer's label: a Label that draws with a renderer font (ZFont)
// when it has one, else with its ordinary platform font, and can show attributed text
// (runs of their own font and colour over the label's font and text colour). Setting
// the attributed text replaces the plain text and the other way round.

#include "platform/graphics/ZFont.h"
#include "platform/ui/Label.h"

#include <optional>

namespace platform {

class FontLabel : public Label {
    QV_DECLARE_CLASS(FontLabel)
public:
    FontLabel();
    explicit FontLabel(const Rect& frame);
    FontLabel(const Rect& frame, Ref<ZFont> font);
    // The renderer font of that file and size; the label keeps its system font when the
    // file is not a font the renderer has.
    FontLabel(const Rect& frame, const std::string& fontFileName, float pointSize);

    const Ref<ZFont>& zFont() const { return m_zFont; }
    // The renderer font draws from now on; none returns to the ordinary font.
    virtual void setZFont(Ref<ZFont> font);

    const std::optional<AttributedText>& zAttributedText() const { return m_attributedText; }
    void setZAttributedText(std::optional<AttributedText> text);

    Size sizeThatFits(Size size) const override;
    void drawTextInRect(const Rect& rect) override;

private:
    Ref<ZFont> m_zFont;
    std::optional<AttributedText> m_attributedText;
};

} // namespace platform
