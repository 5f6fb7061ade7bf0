/*
 * Adapts the platform's fonts and text engine to the font interface the labels' drawing uses. The
 * services object creates a font by name and size; the font then measures strings or draws them
 * into a caller's bitmap, translating sizes, rectangles and enum values on the way. It keeps no
 * state besides the platform font it holds.
 */
#include "view/engine/labels/CCTextEngineFont.h"

#include "platform/foundation/Assert.h"
#include "platform/graphics/TextEngine.h"

namespace {

platform::LineBreakMode toPlatform(CCLineBreakMode mode)
{
    // The cast below carries the number over unchanged, so both enums must list their modes in the
    // same order. Values outside the range become word wrap.
    if (mode < CCLineBreakModeWordWrap || mode > CCLineBreakModeMiddleTruncation)
        return platform::LineBreakMode::WordWrap;
    return platform::LineBreakMode(int32_t(mode));
}

platform::TextAlignment toPlatform(CCTextAlignment alignment)
{
    if (alignment < CCTextAlignmentLeft || alignment > CCTextAlignmentRight)
        return platform::TextAlignment::Left;
    return platform::TextAlignment(int32_t(alignment));
}

} // namespace

CCTextEngineFont::CCTextEngineFont(Ref<platform::Font> font)
    : m_font(std::move(font))
{
    // Tests the member, as the parameter has already been moved from.
    QV_ASSERT(m_font, "Invalid font");
}

Ref<CCTextEngineFont> CCTextEngineFont::fontWithName_size(const std::string& name, float size)
{
    Ref<platform::Font> font = platform::Font::fontWithName_size(name, size);
    // An unknown font gives an empty reference, checked here so the constructor's assertion is not
    // reached.
    return font ? makeRef<CCTextEngineFont>(std::move(font)) : Ref<CCTextEngineFont>();
}

CGSize CCTextEngineFont::sizeOfString(const std::string& string) const
{
    return sizeOfString_constrainedToSize_lineBreakMode(string, CGSizeZero, CCLineBreakModeWordWrap);
}

CGSize CCTextEngineFont::sizeOfString_constrainedToSize_lineBreakMode(
    const std::string& string, CGSize constraint, CCLineBreakMode lineBreakMode) const
{
    platform::Size size = platform::TextEngine::sizeOfText(
        string, *m_font, platform::Size { constraint.width, constraint.height }, toPlatform(lineBreakMode));
    return CGSizeMake(size.width, size.height);
}

bool CCTextEngineFont::drawString_inRect_lineBreakMode_alignment(const std::string& string, CGRect rect,
    CCLineBreakMode lineBreakMode, CCTextAlignment alignment, CCTextBitmap& bitmap) const
{
    // The target describes the caller's own pixels, with one alpha byte per pixel, so the row
    // stride and height must match that buffer.
    platform::TextBitmap target { bitmap.pixels, bitmap.width, bitmap.height, bitmap.bytesPerRow,
        platform::TextBitmap::Format::Alpha8 };
    platform::TextStyle style;
    style.alignment = toPlatform(alignment);
    style.lineBreakMode = toPlatform(lineBreakMode);
    platform::Rect box = platform::Rect::make(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    return platform::TextEngine::drawText(string, *m_font, box, style, target);
}

Ref<CCTextFont> CCTextEngineFontServices::fontWithName_size(const std::string& name, float size)
{
    return CCTextEngineFont::fontWithName_size(name, size);
}
