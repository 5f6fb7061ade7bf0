#pragma once

// One image inside a texture: the rectangle it occupies, whether it is stored
// turned by 90 degrees, and where the (possibly trimmed) image sits inside the
// untrimmed one it was cut from. Every geometric value is kept in texture pixels
// and in points (pixels divided by the content scale factor current when set).

#include "view/engine/support/CCGeometry.h"
#include "view/engine/textures/CCTexture2D.h"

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
    // A frame by name for everything that draws art: the world's texture catalogs
    // when one is loaded (CCSpriteFrameCatalogServices), else the shared frame cache
    // (with its "MissingFrame" fallback). None when neither has it nor the fallback.
    static Ref<CCSpriteFrame> spriteFrameNamed(const std::string& name);
    // Whether the name gives a frame of its own, for callers with a fallback name of
    // their own: nothing is loaded or logged.
    static bool spriteFrameExists(const std::string& name);

    // Same texture and geometry; the copy's flips, texture id and tag are cleared.
    virtual Ref<CCSpriteFrame> copyWithZone() const;
    std::string description() const override;

    // Geometry (setting one unit recomputes the other, except for the original sizes)
    const CGRect& rect() const { return m_rect; }
    void setRect(const CGRect& rect);
    const CGRect& rectInPixels() const { return m_rectInPixels; }
    void setRectInPixels(const CGRect& rect);
    bool rotated() const { return m_rotated; }
    void setRotated(bool rotated) { m_rotated = rotated; }
    CGPoint offset() const { return m_offset; }
    void setOffset(CGPoint offset);
    CGPoint offsetInPixels() const { return m_offsetInPixels; }
    void setOffsetInPixels(CGPoint offset);
    CGSize originalSize() const { return m_originalSize; }
    void setOriginalSize(CGSize size) { m_originalSize = size; }
    CGSize originalSizeInPixels() const { return m_originalSizeInPixels; }
    void setOriginalSizeInPixels(CGSize size) { m_originalSizeInPixels = size; }

    // Flips: a sprite shows a frame flipped on both axes turned by 180 degrees;
    // one flag alone changes nothing there.
    bool flipX() const { return m_flipX; }
    void setFlipX(bool flip) { m_flipX = flip; }
    bool flipY() const { return m_flipY; }
    void setFlipY(bool flip) { m_flipY = flip; }

    // Texture and the owner's own numbers (the frame never reads them)
    CCTexture2D* texture() const { return m_texture.get(); }
    void setTexture(const Ref<CCTexture2D>& texture) { m_texture = texture; }
    uint32_t textureId() const { return m_textureId; }
    void setTextureId(uint32_t id) { m_textureId = id; }
    uint32_t tag() const { return m_tag; }
    void setTag(uint32_t tag) { m_tag = tag; }

private:
    CGRect m_rect;
    CGRect m_rectInPixels;
    bool m_rotated = false;
    bool m_flipX = false;
    bool m_flipY = false;
    CGPoint m_offsetInPixels;
    CGPoint m_offset;
    CGSize m_originalSizeInPixels;
    CGSize m_originalSize;
    uint32_t m_textureId = 0;
    Ref<CCTexture2D> m_texture;
    uint32_t m_tag = 0;
};
