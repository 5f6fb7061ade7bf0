/*
 * Builds one textured quad and draws it. The initialisers, setDisplayFrame and the flip setters
 * all lead to setTextureRectInPixels_rotated_untrimmedSize, which derives content size, texture
 * coordinates and corner positions; setColor and updateColor fill in the corner colours.
 * setTexture chooses the blend function and whether colours are premultiplied, but leaves the
 * coordinates alone, so the texture has to be set before the rectangle. draw() only reads the
 * finished quad.
 */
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

// Gives 0 for no texture, so two missing textures compare as equal and draw() binds 0.
uint32_t textureName(const CCTexture2D* texture)
{
    return texture ? texture->name() : 0;
}

} // namespace

// Creation

CCSprite::CCSprite()
    : m_blendFunc(kDefaultBlendFunc)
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
    // With the rectangle's own size as the untrimmed size there is no margin, so only a stored
    // frame offset can move the quad away from the node's corner.
    setTextureRectInPixels_rotated_untrimmedSize(rect, rotated, rect.size);
}

void CCSprite::initWithSpriteFrame(const Ref<CCSpriteFrame>& frame)
{
    QV_ASSERT(frame, "Invalid spriteFrame for sprite");
    // Sets the texture and a plain rectangle first. setDisplayFrame then finds the same texture
    // name, and replaces the rectangle with the frame's pixel rectangle, rotation, offset and
    // untrimmed size.
    initWithTexture_rect(Ref<CCTexture2D>(frame->texture()), frame->rect());
    setDisplayFrame(*frame);
}

std::string CCSprite::description() const
{
    const int32_t noAtlasIndex = -1; // self-drawn sprites have no slot in a batch atlas
    return platform::stringWithFormat("<%@ = %08X | Rect = (%.2f,%.2f,%.2f,%.2f) | tag = %i | atlasIndex = %i>",
        ccClassName(*this), uintptr_t(this), m_rect.origin.x, m_rect.origin.y, m_rect.size.width, m_rect.size.height,
        tag(), noAtlasIndex);
}

// Texture rectangle

void CCSprite::setTextureRectInPixels_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize)
{
    m_rectInPixels = rect;
    m_rect = CC_RECT_PIXELS_TO_POINTS(rect);
    // Must be set before updateTextureCoords, which reads this member to choose the layout.
    m_rectRotated = rotated;
    setContentSizeInPixels(untrimmedSize);
    updateTextureCoords(rect);

    // The sprite's own flips mirror where a trimmed image sits in its untrimmed box too.
    CGPoint relative = m_unflippedOffsetPositionFromCenter;
    if (m_flipX)
        relative.x = -relative.x;
    if (m_flipY)
        relative.y = -relative.y;
    // Centres the rectangle in the untrimmed box, then shifts it. A 60 by 40 rectangle in a 100 by
    // 80 box with offset (5, -10) starts at (20 + 5, 20 - 10) = (25, 10) and ends at (85, 50);
    // with flipX it starts at x = 20 - 5 = 15.
    CGSize size = contentSizeInPixels();
    m_offsetPositionInPixels
        = ccp((size.width - rect.size.width) / 2 + relative.x, (size.height - rect.size.height) / 2 + relative.y);

    float x1 = m_offsetPositionInPixels.x;
    float y1 = m_offsetPositionInPixels.y;
    float x2 = x1 + rect.size.width;
    float y2 = y1 + rect.size.height;
    m_quad.bl.vertices = { x1, y1, 0 };
    m_quad.br.vertices = { x2, y1, 0 };
    m_quad.tl.vertices = { x1, y2, 0 };
    m_quad.tr.vertices = { x2, y2, 0 };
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
    // There is no size to divide by. The old coordinates stay until a rectangle is set again with
    // a texture in place.
    if (!m_texture)
        return;
    float width = float(m_texture->pixelsWide());
    float height = float(m_texture->pixelsHigh());

    if (m_rectRotated) {
        // Stored turned by 90 degrees: the rectangle's width runs along the texture's height.
        float left = rect.origin.x / width;
        // A 60 by 40 rectangle at the origin of a 256 by 128 texture spans 40 / 256 = 0.15625
        // across and 60 / 128 = 0.46875 down.
        float right = left + rect.size.height / width;
        float top = rect.origin.y / height;
        float bottom = top + rect.size.width / height;
        // The sprite's horizontal axis runs from top to bottom in the texture here, so flipX swaps
        // those two and flipY swaps left and right.
        if (m_flipX)
            std::swap(top, bottom);
        if (m_flipY)
            std::swap(left, right);
        m_quad.bl.texCoords = { left, top };
        m_quad.br.texCoords = { left, bottom };
        m_quad.tl.texCoords = { right, top };
        m_quad.tr.texCoords = { right, bottom };
        return;
    }

    float left = rect.origin.x / width;
    float right = left + rect.size.width / width;
    float top = rect.origin.y / height;
    float bottom = top + rect.size.height / height;
    // The turn and the sprite's own flips add up: with m_rectFlipped and m_flipX both set, left
    // and right are swapped twice and end as they began, which leaves a vertical mirroring.
    if (m_rectFlipped) {
        std::swap(left, right);
        std::swap(top, bottom);
    }
    if (m_flipX)
        std::swap(left, right);
    if (m_flipY)
        std::swap(top, bottom);
    // The texture's `top` is the smaller coordinate while node y grows upwards, so the lower
    // corners take `bottom`.
    m_quad.bl.texCoords = { left, bottom };
    m_quad.br.texCoords = { right, bottom };
    m_quad.tl.texCoords = { left, top };
    m_quad.tr.texCoords = { right, top };
}

// Frames

void CCSprite::setDisplayFrame(CCSpriteFrame& frame)
{
    // Stored before the rectangle is set, because the quad's position is computed from it.
    m_unflippedOffsetPositionFromCenter = frame.offsetInPixels();
    // For an equal GL name setTexture is skipped, so a blend function given to setBlendFunc
    // survives the change of frame.
    if (textureName(frame.texture()) != textureName(m_texture.get()))
        setTexture(Ref<CCTexture2D>(frame.texture()));
    m_rectRotated = frame.rotated();
    m_rectFlipped = frame.flipX() && frame.flipY();
    setTextureRectInPixels_rotated_untrimmedSize(frame.rectInPixels(), frame.rotated(), frame.originalSizeInPixels());
}

bool CCSprite::isFrameDisplayed(const CCSpriteFrame* frame) const
{
    // Offset, rotation and flips are not compared: two frames with the same rectangle of the same
    // texture both count as displayed.
    return frame && frame->rect() == m_rect && textureName(frame->texture()) == textureName(m_texture.get());
}

Ref<CCSpriteFrame> CCSprite::displayedFrame() const
{
    Ref<CCSpriteFrame> frame = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
        m_texture, m_rectInPixels, m_rectRotated, m_unflippedOffsetPositionFromCenter, contentSizeInPixels());
    // Keep a frame shown turned by 180 degrees turned when it is shown again.
    frame->setFlipX(m_rectFlipped);
    frame->setFlipY(m_rectFlipped);
    return frame;
}

// Mirroring

void CCSprite::setFlipX(bool flip)
{
    if (flip == m_flipX)
        return;
    m_flipX = flip;
    // Both the texture coordinates and the offset depend on the flip, so the whole rectangle is
    // set again. Passing the current content size back keeps the size unchanged.
    setTextureRectInPixels_rotated_untrimmedSize(m_rectInPixels, m_rectRotated, contentSizeInPixels());
}

void CCSprite::setFlipY(bool flip)
{
    if (flip == m_flipY)
        return;
    m_flipY = flip;
    setTextureRectInPixels_rotated_untrimmedSize(m_rectInPixels, m_rectRotated, contentSizeInPixels());
}

// Colour and opacity

void CCSprite::setColor(ccColor3B color)
{
    // The plain colour is kept beside the drawn one, so repeated opacity changes start from it and
    // lose no precision.
    m_color = m_colorUnmodified = color;
    if (m_opacityModifyRGB) {
        // Computed as int and rounded down: 200 at opacity 128 gives 25600 / 255 = 100.
        m_color.r = uint8_t(color.r * m_opacity / 255);
        m_color.g = uint8_t(color.g * m_opacity / 255);
        m_color.b = uint8_t(color.b * m_opacity / 255);
    }
    updateColor();
}

ccColor3B CCSprite::color() const
{
    return m_opacityModifyRGB ? m_colorUnmodified : m_color;
}

void CCSprite::setOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    if (m_opacityModifyRGB)
        setColor(m_colorUnmodified); // premultiply again with the new opacity
    else
        updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify)
{
    // Read before the flag changes, because color() chooses its source by that flag.
    ccColor3B plain = color();
    m_opacityModifyRGB = modify;
    setColor(plain);
}

void CCSprite::updateColor()
{
    ccColor4B corner { m_color.r, m_color.g, m_color.b, m_opacity };
    m_quad.bl.colors = corner;
    m_quad.br.colors = corner;
    m_quad.tl.colors = corner;
    m_quad.tr.colors = corner;
}

// Texture and blending

void CCSprite::setTexture(const Ref<CCTexture2D>& texture)
{
    m_texture = texture;
    // Replaces a blend function set earlier, so a custom one has to be set after the texture.
    updateBlendFunc();
}

void CCSprite::updateBlendFunc()
{
    if (m_texture && m_texture->hasPremultipliedAlpha()) {
        // Premultiplied pixels already contain their alpha, so they are added with GL_ONE and the
        // sprite's colour must carry the opacity too. In the other case GL_SRC_ALPHA does that
        // scaling, and a premultiplied colour would apply the opacity twice.
        m_blendFunc = kDefaultBlendFunc;
        setOpacityModifyRGB(true);
    } else {
        m_blendFunc = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
        setOpacityModifyRGB(false);
    }
}

// Drawing

void CCSprite::draw()
{
    CCNode::draw();
    bool ownBlend = m_blendFunc != kDefaultBlendFunc;
    if (ownBlend)
        glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    glBindTexture(GL_TEXTURE_2D, textureName(m_texture.get()));

    // The pointers lead into m_quad itself, which GL reads during glDrawArrays. The four corners
    // must lie one after another in the order a triangle strip needs.
    const auto* corner = reinterpret_cast<const char*>(&m_quad);
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, vertices));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, corner + offsetof(ccV3F_C4B_T2F, colors));
    glTexCoordPointer(2, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (ownBlend)
        glBlendFunc(kDefaultBlendFunc.src, kDefaultBlendFunc.dst);
}
