#pragma once

// The custom-font renderer's font: a TrueType face loaded by its file name ("vaground.ttf")
// through the text engine's font mapping (the bundle's fonts folder first, then the free
// faces that stand in for the game's), at a point size, with its family name and leading
// (the distance between baselines). A platform font can be wrapped as one too, so callers
// that fall back to a system face keep one type. Immutable; safe to share.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextEngine.h"

#include <string>

namespace platform {

class ZFont final : public Object {
public:
    // None unless `fileName` names a font file (".ttf" or ".otf") the mapping knows, or for
    // a size that is not positive and finite.
    static Ref<ZFont> fontWithName_pointSize(const std::string& fileName, float pointSize);
    // A platform font as a renderer font (never none for a font).
    static Ref<ZFont> fontWithUIFont(Ref<Font> font);

    const std::string& fontName() const { return m_font->fontName(); }
    const std::string& familyName() const { return m_font->familyName(); }
    float pointSize() const { return m_font->pointSize(); }
    float leading() const { return m_font->lineHeight(); }
    float ascender() const { return m_font->ascender(); }
    float descender() const { return m_font->descender(); }
    // The face the text engine draws.
    const Ref<Font>& font() const { return m_font; }
    bool isWrappedPlatformFont() const { return m_wrapped; }

    Ref<ZFont> fontWithSize(float pointSize) const;

    // The size `text` needs within `constraint` (0 width: no wrapping; 0 height: no limit).
    Size sizeOfText(const std::string& text, Size constraint, LineBreakMode mode) const;

    std::string description() const override;

    ZFont(Ref<Font> font, bool wrapped);

private:
    Ref<Font> m_font;
    bool m_wrapped;
};

} // namespace platform
