#pragma once

// The seam between texture objects and the text engine: a font that can measure
// a string and draw it into an 8-bit coverage bitmap. The text-label code
// registers CCTextFontServices, which looks fonts up by name and size; until it is
// registered no font is found and text textures are not made.

#include "platform/foundation/Object.h"
#include "platform/foundation/Services.h"
#include "view/engine/support/CCGeometry.h"

#include <cstdint>
#include <string>

// Alignment and line-break values of text drawing (0 left, 1 centre, 2 right; 0 word wrap).
enum CCTextAlignment : int32_t { CCTextAlignmentLeft = 0, CCTextAlignmentCenter = 1, CCTextAlignmentRight = 2 };
enum CCLineBreakMode : int32_t {
    CCLineBreakModeWordWrap = 0,
    CCLineBreakModeCharacterWrap = 1,
    CCLineBreakModeClip = 2,
    CCLineBreakModeHeadTruncation = 3,
    CCLineBreakModeTailTruncation = 4,
    CCLineBreakModeMiddleTruncation = 5,
};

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

    // The registered services' font, or none when nothing is registered or it has no such font.
    static Ref<CCTextFont> fontWithName_size(const std::string& name, float size);
};

// Font lookup by name and size (pixels), registered with platform::Services by the text labels.
class CCTextFontServices : public platform::Object {
public:
    virtual Ref<CCTextFont> fontWithName_size(const std::string&, float) { return {}; }
};
