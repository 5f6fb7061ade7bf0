/*
 * Builds sprite frames, keeps their pixel and point geometry in step, and finds frames by name.
 * Both factories and the copy end in the same initialiser, which takes pixels and derives points
 * by dividing by the current content scale factor. Lookup by name keeps no state here: it chooses
 * between the catalog service and the shared cache.
 */
#include "view/engine/sprites/CCSpriteFrame.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/sprites/CCSpriteFrameCatalogServices.h"
#include "view/engine/support/ccMacros.h"

// Lookup by name

Ref<CCSpriteFrame> CCSpriteFrame::spriteFrameNamed(const std::string& name)
{
    Ref<CCSpriteFrameCatalogServices> catalog = platform::Services::get<CCSpriteFrameCatalogServices>();
    // A catalog with entries answers alone: a name it lacks is not looked up in the shared cache
    // afterwards.
    if (catalog->hasEntries())
        return catalog->spriteFrameNamed(name);
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
}

bool CCSpriteFrame::spriteFrameExists(const std::string& name)
{
    // Asks with existingSpriteFrameByName because spriteFrameByName would log a miss and could
    // return the fallback frame, making an unknown name look present.
    if (CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName(name))
        return true;
    Ref<CCSpriteFrameCatalogServices> catalog = platform::Services::get<CCSpriteFrameCatalogServices>();
    return catalog->hasEntries() && catalog->spriteFrameExists(name);
}

// Creation

Ref<CCSpriteFrame> CCSpriteFrame::frameWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
{
    Ref<CCSpriteFrame> frame = makeRef<CCSpriteFrame>();
    frame->initWithTexture_rect(texture, rect);
    return frame;
}

void CCSpriteFrame::initWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
{
    // With a scale factor of 2, a rectangle at (10,20) of 30x40 points becomes (20,40) of 60x80
    // pixels, and 60x80 is also the original size in pixels.
    CGRect pixels = CC_RECT_POINTS_TO_PIXELS(rect);
    initWithTexture_rectInPixels_rotated_offset_originalSize(texture, pixels, false, CGPointZero, pixels.size);
}

Ref<CCSpriteFrame> CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
    const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated, CGPoint offset, CGSize originalSize)
{
    Ref<CCSpriteFrame> frame = makeRef<CCSpriteFrame>();
    frame->initWithTexture_rectInPixels_rotated_offset_originalSize(texture, rect, rotated, offset, originalSize);
    return frame;
}

void CCSpriteFrame::initWithTexture_rectInPixels_rotated_offset_originalSize(
    const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated, CGPoint offset, CGSize originalSize)
{
    setTexture(texture);
    setRectInPixels(rect);
    setOffsetInPixels(offset);
    m_originalSizeInPixels = originalSize;
    float factor = CC_CONTENT_SCALE_FACTOR();
    // The original size setters don't convert, so both units are assigned here: 60x80 pixels at
    // factor 2 gives 30x40 points.
    m_originalSize = CGSizeMake(originalSize.width / factor, originalSize.height / factor);
    m_rotated = rotated;
    m_flipX = false;
    m_flipY = false;
}

Ref<CCSpriteFrame> CCSpriteFrame::copyWithZone() const
{
    // Only pixel values are handed over, so the copy's point values are computed afresh with the
    // scale factor in force now, which may differ from the one the source was set with.
    return frameWithTexture_rectInPixels_rotated_offset_originalSize(
        m_texture, m_rectInPixels, m_rotated, m_offsetInPixels, m_originalSizeInPixels);
}

std::string CCSpriteFrame::description() const
{
    return platform::stringWithFormat("<%@ = %08X | TextureName=%d, Rect = (%.2f,%.2f,%.2f,%.2f)> rotated:%d",
        ccClassName(*this), uintptr_t(this), m_texture ? m_texture->name() : 0u, m_rect.origin.x, m_rect.origin.y,
        m_rect.size.width, m_rect.size.height, m_rotated);
}

// Geometry

void CCSpriteFrame::setRect(const CGRect& rect)
{
    m_rect = rect;
    m_rectInPixels = CC_RECT_POINTS_TO_PIXELS(rect);
}

void CCSpriteFrame::setRectInPixels(const CGRect& rect)
{
    m_rectInPixels = rect;
    m_rect = CC_RECT_PIXELS_TO_POINTS(rect);
}

void CCSpriteFrame::setOffset(CGPoint offset)
{
    m_offset = offset;
    m_offsetInPixels = ccpMult(offset, CC_CONTENT_SCALE_FACTOR());
}

void CCSpriteFrame::setOffsetInPixels(CGPoint offset)
{
    m_offsetInPixels = offset;
    float factor = CC_CONTENT_SCALE_FACTOR();
    m_offset = ccp(offset.x / factor, offset.y / factor);
}
