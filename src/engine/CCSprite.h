#pragma once

// A node that shows a rectangle of a texture (a whole image, part of one, or a
// sprite frame), with its own mirroring, colour and opacity. It keeps one quad
// in node space and draws it with a single GL call.
//
// Drawing assumes the GL state every frame starts with: 2D texturing, blending
// with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and the vertex, colour and
// texture-coordinate arrays enabled.

#include "engine/CCNode.h"
#include "engine/CCRGBAProtocol.h"
#include "engine/CCSpriteFrame.h"
#include "engine/CCTexture2D.h"
#include "engine/actions/CCFlipProtocol.h"

class CCSprite : public CCNode, public CCRGBAProtocol, public CCFlipProtocol {
public:
    // Creation. Without an initialiser a sprite shows nothing: no texture, an empty rectangle.
    CCSprite();
    static Ref<CCSprite> sprite() { return makeRef<CCSprite>(); }
    // The whole texture.
    static Ref<CCSprite> spriteWithTexture(const Ref<CCTexture2D>& texture);
    static Ref<CCSprite> spriteWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);
    static Ref<CCSprite> spriteWithSpriteFrame(const Ref<CCSpriteFrame>& frame);
    void initWithTexture(const Ref<CCTexture2D>& texture);
    // Rectangles in points unless the name says pixels; the untrimmed size is the rectangle's.
    void initWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);
    void initWithTexture_rect_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);
    void initWithTexture_rectInPixels_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);
    void initWithSpriteFrame(const Ref<CCSpriteFrame>& frame);
    std::string description() const override;

    // Texture rectangle
    // `untrimmedSize` (pixels) becomes the content size; the rectangle sits in it by the frame's offset.
    void setTextureRectInPixels_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize);
    void setTextureRect_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize);
    void setTextureRect(const CGRect& rect);
    const CGRect& textureRect() const { return m_rect; }
    const CGRect& textureRectInPixels() const { return m_rectInPixels; }
    bool textureRectRotated() const { return m_rectRotated; }
    // Where the quad's bottom-left corner lies in node space.
    CGPoint offsetPositionInPixels() const { return m_offsetPositionInPixels; }
    const ccV3F_C4B_T2F_Quad& quad() const { return m_quad; }

    // Frames
    void setDisplayFrame(CCSpriteFrame& frame);
    // False for no frame.
    bool isFrameDisplayed(const CCSpriteFrame* frame) const;
    // A new frame of what the sprite shows now (its own flips are not part of it).
    Ref<CCSpriteFrame> displayedFrame() const;

    // Mirroring (CCFlipProtocol)
    void setFlipX(bool flip) override;
    void setFlipY(bool flip) override;
    bool flipX() const { return m_flipX; }
    bool flipY() const { return m_flipY; }

    // Colour and opacity (CCRGBAProtocol)
    void setColor(ccColor3B color) override;
    // The colour as set when opacity modifies colour, else the drawn colour.
    ccColor3B color() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // Texture and blending
    CCTexture2D* texture() const { return m_texture.get(); }
    // Also picks the blend function and colour rule the texture's alpha needs.
    void setTexture(const Ref<CCTexture2D>& texture);
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }

    // Drawing
    void draw() override;

protected:
    void updateTextureCoords(const CGRect& rectInPixels);
    void updateColor();
    void updateBlendFunc();

private:
    ccBlendFunc m_blendFunc;
    Ref<CCTexture2D> m_texture;
    CGRect m_rect;
    CGRect m_rectInPixels;
    bool m_rectRotated = false;
    bool m_rectFlipped = false; // the frame shown is flipped on both axes: turned by 180 degrees
    CGPoint m_offsetPositionInPixels;
    CGPoint m_unflippedOffsetPositionFromCenter;
    ccV3F_C4B_T2F_Quad m_quad {};
    uint8_t m_opacity = 255;
    ccColor3B m_color = ccWHITE; // drawn (premultiplied by opacity when opacity modifies colour)
    ccColor3B m_colorUnmodified = ccWHITE; // as set
    bool m_opacityModifyRGB = true;
    bool m_flipX = false;
    bool m_flipY = false;
};
