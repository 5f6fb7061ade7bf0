/*
 * Builds and updates image frames, keeping their pixel and point values in step. Both factories
 * end in the pixel-based init, which stores pixels and divides by the content scale factor to get
 * points; a copy goes through the same path, starting from the stored pixel values.
 */
#include "engine/CCSpriteFrame.h"

#include "engine/ccMacros.h"
#include "platform/foundation/Format.h"

// Creation

Ref<CCSpriteFrame> CCSpriteFrame::frameWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
{
    Ref<CCSpriteFrame> frame = makeRef<CCSpriteFrame>();
    frame->initWithTexture_rect(texture, rect);
    return frame;
}

void CCSpriteFrame::initWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
{
    // With a scale factor of 2, a size of 30 x 40 points becomes 60 x 80 pixels, which also serves
    // as the original size.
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
    // The setters for the two original sizes do not convert, so both values are written here; at
    // factor 2, 64 pixels give 32 points.
    originalSizeInPixels_ = originalSize;
    float factor = CC_CONTENT_SCALE_FACTOR();
    originalSize_ = CGSizeMake(originalSize.width / factor, originalSize.height / factor);
    rotated_ = rotated;
    // Calling init again on a frame clears its flips but leaves its texture id and tag.
    flipX_ = false;
    flipY_ = false;
}

Ref<CCSpriteFrame> CCSpriteFrame::copyWithZone() const
{
    // Points are worked out anew from the pixels, with the factor in force at the time of the
    // copy.
    return frameWithTexture_rectInPixels_rotated_offset_originalSize(
        texture_, rectInPixels_, rotated_, offsetInPixels_, originalSizeInPixels_);
}

std::string CCSpriteFrame::description() const
{
    return platform::stringWithFormat("<%@ = %08X | TextureName=%d, Rect = (%.2f,%.2f,%.2f,%.2f)> rotated:%d",
        ccClassName(*this), uintptr_t(this), texture_ ? texture_->name() : 0u, rect_.origin.x, rect_.origin.y,
        rect_.size.width, rect_.size.height, rotated_);
}

// Geometry

void CCSpriteFrame::setRect(const CGRect& rect)
{
    rect_ = rect;
    rectInPixels_ = CC_RECT_POINTS_TO_PIXELS(rect);
}

void CCSpriteFrame::setRectInPixels(const CGRect& rect)
{
    rectInPixels_ = rect;
    rect_ = CC_RECT_PIXELS_TO_POINTS(rect);
}

void CCSpriteFrame::setOffset(CGPoint offset)
{
    offset_ = offset;
    offsetInPixels_ = ccpMult(offset, CC_CONTENT_SCALE_FACTOR());
}

void CCSpriteFrame::setOffsetInPixels(CGPoint offset)
{
    offsetInPixels_ = offset;
    float factor = CC_CONTENT_SCALE_FACTOR();
    offset_ = ccp(offset.x / factor, offset.y / factor);
}
