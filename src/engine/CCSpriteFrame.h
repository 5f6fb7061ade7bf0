#pragma once

// One image inside a texture: the rectangle it occupies, whether it is stored
// turned by 90 degrees, and where the (possibly trimmed) image sits inside the
// untrimmed one it was cut from. Every geometric value is kept in texture pixels
// and in points (pixels divided by the content scale factor current when set).

#include "engine/CCGeometry.h"
#include "engine/CCTexture2D.h"

#include <cstdint>
#include <string>

class CCSpriteFrame : public platform::Object {
public:
    // Creation. The texture may be none (a frame of an image that did not load).
    // Rectangle in points; not rotated, no offset, original size = the rectangle's size.
    static Ref<CCSpriteFrame> frameWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);
    void initWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);
    static Ref<CCSpriteFrame> frameWithTexture_rectInPixels_rotated_offset_originalSize(
        const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated, CGPoint offset, CGSize originalSize);
    void initWithTexture_rectInPixels_rotated_offset_originalSize(
        const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated, CGPoint offset, CGSize originalSize);
    // Same texture and geometry; the copy's flips, texture id and tag are cleared.
    virtual Ref<CCSpriteFrame> copyWithZone() const;
    std::string description() const override;

    // Geometry (setting one unit recomputes the other, except for the original sizes)
    const CGRect& rect() const { return rect_; }
    void setRect(const CGRect& rect);
    const CGRect& rectInPixels() const { return rectInPixels_; }
    void setRectInPixels(const CGRect& rect);
    bool rotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    CGPoint offset() const { return offset_; }
    void setOffset(CGPoint offset);
    CGPoint offsetInPixels() const { return offsetInPixels_; }
    void setOffsetInPixels(CGPoint offset);
    CGSize originalSize() const { return originalSize_; }
    void setOriginalSize(CGSize size) { originalSize_ = size; }
    CGSize originalSizeInPixels() const { return originalSizeInPixels_; }
    void setOriginalSizeInPixels(CGSize size) { originalSizeInPixels_ = size; }

    // Flips: a sprite shows a frame flipped on both axes turned by 180 degrees;
    // one flag alone changes nothing there.
    bool flipX() const { return flipX_; }
    void setFlipX(bool flip) { flipX_ = flip; }
    bool flipY() const { return flipY_; }
    void setFlipY(bool flip) { flipY_ = flip; }

    // Texture and the owner's own numbers (the frame never reads them)
    CCTexture2D* texture() const { return texture_.get(); }
    void setTexture(const Ref<CCTexture2D>& texture) { texture_ = texture; }
    uint32_t textureId() const { return textureId_; }
    void setTextureId(uint32_t id) { textureId_ = id; }
    uint32_t tag() const { return tag_; }
    void setTag(uint32_t tag) { tag_ = tag; }

private:
    CGRect rect_;
    CGRect rectInPixels_;
    bool rotated_ = false;
    bool flipX_ = false;
    bool flipY_ = false;
    CGPoint offsetInPixels_;
    CGPoint offset_;
    CGSize originalSizeInPixels_;
    CGSize originalSize_;
    uint32_t textureId_ = 0;
    Ref<CCTexture2D> texture_;
    uint32_t tag_ = 0;
};
