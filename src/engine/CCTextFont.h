#pragma once

// The seam between texture objects and the text engine: a font that can measure
// a string and draw it into an 8-bit coverage bitmap. The text-label code
// registers a provider that looks fonts up by name and size; until one is
// registered no font is found and text textures are not made.

#include "engine/CCGeometry.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <string>

// Alignment and line-break values of text drawing (0 left, 1 centre, 2 right; 0 word wrap).
enum CCTextAlignment : int32_t { CCTextAlignmentLeft = 0, CCTextAlignmentCenter = 1, CCTextAlignmentRight = 2 };
enum CCLineBreakMode : int32_t { CCLineBreakModeWordWrap = 0 };

// One byte of coverage per pixel, rows from the top of the text down, zero-filled
// before drawing.
struct CCTextBitmap {
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerRow = 0;
};

class CCTextFont : public platform::Object {
public:
    // The size the string takes in this font, in pixels.
    virtual CGSize sizeOfString(const std::string& string) const = 0;
    // Draws the string at full coverage into `rect` of the bitmap; false when it cannot.
    virtual bool drawString_inRect_lineBreakMode_alignment(const std::string& string, CGRect rect,
        CCLineBreakMode lineBreakMode, CCTextAlignment alignment, CCTextBitmap& bitmap) const = 0;

    // Font lookup by name and size, filled in by the text engine.
    using Provider = std::function<Ref<CCTextFont>(const std::string& name, float size)>;
    static void setProvider(Provider provider);
    // The provider's font, or none when there is no provider or it has no such font.
    static Ref<CCTextFont> fontWithName_size(const std::string& name, float size);
};
