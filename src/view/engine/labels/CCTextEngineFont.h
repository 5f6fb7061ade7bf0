#pragma once

// The engine's text fonts drawn by the platform's text engine, and the font lookup that
// text textures use once CCEngineRenderingServices::install has registered it.

#include "platform/graphics/Font.h"
#include "view/engine/labels/CCTextFont.h"

class CCTextEngineFont : public CCTextFont {
public:
    explicit CCTextEngineFont(Ref<platform::Font> font);
    static Ref<CCTextEngineFont> fontWithName_size(const std::string& name, float size);

    CGSize sizeOfString(const std::string& string) const override;
    // The size the string needs within `constraint` (a zero side: no limit on that side).
    CGSize sizeOfString_constrainedToSize_lineBreakMode(
        const std::string& string, CGSize constraint, CCLineBreakMode lineBreakMode) const;
    bool drawString_inRect_lineBreakMode_alignment(const std::string& string, CGRect rect,
        CCLineBreakMode lineBreakMode, CCTextAlignment alignment, CCTextBitmap& bitmap) const override;

    const platform::Font& font() const { return *m_font; }

private:
    Ref<platform::Font> m_font;
};

class CCTextEngineFontServices : public CCTextFontServices {
public:
    Ref<CCTextFont> fontWithName_size(const std::string& name, float size) override;
};
