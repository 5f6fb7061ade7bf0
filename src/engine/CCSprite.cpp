#include "engine/CCSprite.h"

#include "engine/ccMacros.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"

#include <cstddef>
#include <utility>

namespace {

// The blend function every frame starts with; a sprite that needs another one restores it.
constexpr ccBlendFunc kDefaultBlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

uint32_t textureName(const CCTexture2D* texture)
{
    return texture ? texture->name() : 0;
}

} // namespace

// Creation

CCSprite::CCSprite()
    : blendFunc_(kDefaultBlendFunc)
{
    setTexture(nullptr); // no texture: straight alpha, so opacity stays out of the colour
    setAnchorPoint(ccp(0.5f, 0.5f));
    setTextureRectInPixels_rotated_untrimmedSize(CGRectZero, false, CGSizeZero);
}

Ref<CCSprite> CCSprite::spriteWithTexture(const Ref<CCTexture2D>& texture)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    sprite->initWithTexture(texture);
    return sprite;
}

Ref<CCSprite> CCSprite::spriteWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    sprite->initWithTexture_rect(texture, rect);
    return sprite;
}

Ref<CCSprite> CCSprite::spriteWithSpriteFrame(const Ref<CCSpriteFrame>& frame)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    sprite->initWithSpriteFrame(frame);
    return sprite;
}

void CCSprite::initWithTexture(const Ref<CCTexture2D>& texture)
{
    QV_ASSERT(texture, "Invalid texture for sprite");
    CGSize size = texture->contentSize();
    initWithTexture_rect(texture, CGRectMake(0, 0, size.width, size.height));
}

void CCSprite::initWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
{
    initWithTexture_rect_rotated(texture, rect, false);
}

void CCSprite::initWithTexture_rect_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated)
{
    initWithTexture_rectInPixels_rotated(texture, CC_RECT_POINTS_TO_PIXELS(rect), rotated);
}

void CCSprite::initWithTexture_rectInPixels_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated)
{
    setTexture(texture);
    setTextureRectInPixels_rotated_untrimmedSize(rect, rotated, rect.size);
}

void CCSprite::initWithSpriteFrame(const Ref<CCSpriteFrame>& frame)
{
    QV_ASSERT(frame, "Invalid spriteFrame for sprite");
    initWithTexture_rect(Ref<CCTexture2D>(frame->texture()), frame->rect());
    setDisplayFrame(*frame);
}

std::string CCSprite::description() const
{
    const int32_t noAtlasIndex = -1; // self-drawn sprites have no slot in a batch atlas
    return platform::stringWithFormat("<%@ = %08X | Rect = (%.2f,%.2f,%.2f,%.2f) | tag = %i | atlasIndex = %i>",
        ccClassName(*this), uintptr_t(this), rect_.origin.x, rect_.origin.y, rect_.size.width, rect_.size.height, tag(),
        noAtlasIndex);
}

// Texture rectangle

void CCSprite::setTextureRectInPixels_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize)
{
    rectInPixels_ = rect;
    rect_ = CC_RECT_PIXELS_TO_POINTS(rect);
    rectRotated_ = rotated;
    setContentSizeInPixels(untrimmedSize);
    updateTextureCoords(rect);

    // The sprite's own flips mirror where a trimmed image sits in its untrimmed box too.
    CGPoint relative = unflippedOffsetPositionFromCenter_;
    if (flipX_)
        relative.x = -relative.x;
    if (flipY_)
        relative.y = -relative.y;
    CGSize size = contentSizeInPixels();
    offsetPositionInPixels_
        = ccp((size.width - rect.size.width) / 2 + relative.x, (size.height - rect.size.height) / 2 + relative.y);

    float x1 = offsetPositionInPixels_.x;
    float y1 = offsetPositionInPixels_.y;
    float x2 = x1 + rect.size.width;
    float y2 = y1 + rect.size.height;
    quad_.bl.vertices = { x1, y1, 0 };
    quad_.br.vertices = { x2, y1, 0 };
    quad_.tl.vertices = { x1, y2, 0 };
    quad_.tr.vertices = { x2, y2, 0 };
}

void CCSprite::setTextureRect_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize)
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    setTextureRectInPixels_rotated_untrimmedSize(CC_RECT_POINTS_TO_PIXELS(rect), rotated,
        CGSizeMake(untrimmedSize.width * factor, untrimmedSize.height * factor));
}

void CCSprite::setTextureRect(const CGRect& rect)
{
    setTextureRect_rotated_untrimmedSize(rect, false, rect.size);
}

void CCSprite::updateTextureCoords(const CGRect& rect)
{
    if (!texture_)
        return;
    float width = float(texture_->pixelsWide());
    float height = float(texture_->pixelsHigh());

    if (rectRotated_) {
        // Stored turned by 90 degrees: the rectangle's width runs along the texture's height.
        float left = rect.origin.x / width;
        float right = left + rect.size.height / width;
        float top = rect.origin.y / height;
        float bottom = top + rect.size.width / height;
        if (flipX_)
            std::swap(top, bottom);
        if (flipY_)
            std::swap(left, right);
        quad_.bl.texCoords = { left, top };
        quad_.br.texCoords = { left, bottom };
        quad_.tl.texCoords = { right, top };
        quad_.tr.texCoords = { right, bottom };
        return;
    }

    float left = rect.origin.x / width;
    float right = left + rect.size.width / width;
    float top = rect.origin.y / height;
    float bottom = top + rect.size.height / height;
    if (rectFlipped_) {
        std::swap(left, right);
        std::swap(top, bottom);
    }
    if (flipX_)
        std::swap(left, right);
    if (flipY_)
        std::swap(top, bottom);
    quad_.bl.texCoords = { left, bottom };
    quad_.br.texCoords = { right, bottom };
    quad_.tl.texCoords = { left, top };
    quad_.tr.texCoords = { right, top };
}

// Frames

void CCSprite::setDisplayFrame(CCSpriteFrame& frame)
{
    unflippedOffsetPositionFromCenter_ = frame.offsetInPixels();
    if (textureName(frame.texture()) != textureName(texture_.get()))
        setTexture(Ref<CCTexture2D>(frame.texture()));
    rectRotated_ = frame.rotated();
    rectFlipped_ = frame.flipX() && frame.flipY();
    setTextureRectInPixels_rotated_untrimmedSize(frame.rectInPixels(), frame.rotated(), frame.originalSizeInPixels());
}

bool CCSprite::isFrameDisplayed(const CCSpriteFrame* frame) const
{
    return frame && frame->rect() == rect_ && textureName(frame->texture()) == textureName(texture_.get());
}

Ref<CCSpriteFrame> CCSprite::displayedFrame() const
{
    Ref<CCSpriteFrame> frame = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
        texture_, rectInPixels_, rectRotated_, unflippedOffsetPositionFromCenter_, contentSizeInPixels());
    // Keep a frame shown turned by 180 degrees turned when it is shown again.
    frame->setFlipX(rectFlipped_);
    frame->setFlipY(rectFlipped_);
    return frame;
}

// Mirroring

void CCSprite::setFlipX(bool flip)
{
    if (flip == flipX_)
        return;
    flipX_ = flip;
    setTextureRectInPixels_rotated_untrimmedSize(rectInPixels_, rectRotated_, contentSizeInPixels());
}

void CCSprite::setFlipY(bool flip)
{
    if (flip == flipY_)
        return;
    flipY_ = flip;
    setTextureRectInPixels_rotated_untrimmedSize(rectInPixels_, rectRotated_, contentSizeInPixels());
}

// Colour and opacity

void CCSprite::setColor(ccColor3B color)
{
    color_ = colorUnmodified_ = color;
    if (opacityModifyRGB_) {
        color_.r = uint8_t(color.r * opacity_ / 255);
        color_.g = uint8_t(color.g * opacity_ / 255);
        color_.b = uint8_t(color.b * opacity_ / 255);
    }
    updateColor();
}

ccColor3B CCSprite::color() const
{
    return opacityModifyRGB_ ? colorUnmodified_ : color_;
}

void CCSprite::setOpacity(uint8_t opacity)
{
    opacity_ = opacity;
    if (opacityModifyRGB_)
        setColor(colorUnmodified_); // premultiply again with the new opacity
    else
        updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify)
{
    ccColor3B plain = color();
    opacityModifyRGB_ = modify;
    setColor(plain);
}

void CCSprite::updateColor()
{
    ccColor4B corner { color_.r, color_.g, color_.b, opacity_ };
    quad_.bl.colors = corner;
    quad_.br.colors = corner;
    quad_.tl.colors = corner;
    quad_.tr.colors = corner;
}

// Texture and blending

void CCSprite::setTexture(const Ref<CCTexture2D>& texture)
{
    texture_ = texture;
    updateBlendFunc();
}

void CCSprite::updateBlendFunc()
{
    if (texture_ && texture_->hasPremultipliedAlpha()) {
        blendFunc_ = kDefaultBlendFunc;
        setOpacityModifyRGB(true);
    } else {
        blendFunc_ = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
        setOpacityModifyRGB(false);
    }
}

// Drawing

void CCSprite::draw()
{
    CCNode::draw();
    bool ownBlend = blendFunc_ != kDefaultBlendFunc;
    if (ownBlend)
        glBlendFunc(blendFunc_.src, blendFunc_.dst);
    glBindTexture(GL_TEXTURE_2D, textureName(texture_.get()));

    const auto* corner = reinterpret_cast<const char*>(&quad_);
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, vertices));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, corner + offsetof(ccV3F_C4B_T2F, colors));
    glTexCoordPointer(2, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (ownBlend)
        glBlendFunc(kDefaultBlendFunc.src, kDefaultBlendFunc.dst);
}
