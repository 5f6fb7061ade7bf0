#pragma once

// A font of the text engine: a face looked up by name at a size in pixels. Names are those
// the game uses ("Helvetica", "Helvetica-Bold", "Arial", "Marker Felt", "TrebuchetMS-Bold",
// the game's own "vaground" font), the family names of the engine's own fonts, or the file
// name of a font in the bundle's "fonts" folder. They map to Debian's free fonts through the
// engine's own fontconfig configuration, so results do not depend on the machine's other fonts.
// Immutable; safe to share between threads.

#include "platform/foundation/Object.h"

#include <string>

namespace platform {

class Font final : public Object {
public:
    // None for a name the engine does not know or a size that is not positive and finite.
    static Ref<Font> fontWithName_size(const std::string& name, float size);

    // The name asked for, the family that draws it, whether it is the bold face.
    const std::string& fontName() const { return m_fontName; }
    const std::string& familyName() const { return m_familyName; }
    bool isBold() const { return m_bold; }
    float pointSize() const { return m_pointSize; }
    // Distance between baselines, and the parts above and below the baseline (pixels).
    float lineHeight() const { return m_ascender + m_descender; }
    float ascender() const { return m_ascender; }
    float descender() const { return m_descender; }

    // The same face at another size.
    Ref<Font> fontWithSize(float size) const;
    std::string description() const override;

    // The Pango description of this face ("Family Bold 12px"); for the engine's own code.
    std::string pangoDescription() const;

    Font(std::string fontName, std::string familyName, bool bold, float pointSize);

private:
    std::string m_fontName;
    std::string m_familyName;
    bool m_bold;
    float m_pointSize;
    float m_ascender = 0;
    float m_descender = 0;
};

} // namespace platform
