/*
 * Draws a textured quad in one of two ways. A sprite on its own keeps untransformed corners in
 * m_quad, and draw sends them to GL with its texture and blend function. In a batch, useBatchNode
 * links it to the batch node and its atlas; changes then set dirty flags, and updateTransform
 * writes finished corners to the sprite's atlas slot. Creation sets the texture first and then the
 * rectangle through setTextureRectInPixels_rotated_untrimmedSize, where content size, flips and
 * trim offset meet. Texture changes are refused by assertion in batch mode, so the texture must be
 * set before useBatchNode.
 */
#include "view/engine/sprites/CCSprite.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "view/engine/sprites/CCAnimationCache.h"
#include "view/engine/sprites/CCSpriteBatchNode.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureAtlas.h"
#include "view/engine/textures/CCTextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <typeinfo>
#include <utility>

namespace {

// The blend function every frame starts with; a sprite that needs another one restores it.
constexpr ccBlendFunc kDefaultBlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

// Gives the GL name, or 0 without a texture. Textures are compared by this name, so two objects
// with the same name count as equal, and so do two missing ones.
uint32_t textureName(const CCTexture2D* texture)
{
    return texture ? texture->name() : 0;
}

constexpr float kSpriteDegreesToRadians = 0.017453292f;

// A node's own matrix in the order the batch update builds it: translate, rotate,
// skew, scale (each only where the mask asks), then always back by the anchor point.
CGAffineTransform spriteBatchNodeMatrix(const ccTransformValues& tv, int32_t mask)
{
    // Each step is put in front of those before it, so a point passes through them in reverse:
    // anchor, scale, skew, rotation, position. With anchor x 10, scale 2 and position x 100, a
    // point at x 15 goes to 5, then 10, then 110. The angle is negated because node rotation
    // counts clockwise.
    CGAffineTransform m = CGAffineTransformIdentity;
    if (mask & CC_HONOR_PARENT_TRANSFORM_TRANSLATE)
        m = CGAffineTransformTranslate(m, tv.pos.x, tv.pos.y);
    if (mask & CC_HONOR_PARENT_TRANSFORM_ROTATE)
        m = CGAffineTransformRotate(m, -tv.rotation * kSpriteDegreesToRadians);
    if (mask & CC_HONOR_PARENT_TRANSFORM_SKEW) {
        CGAffineTransform skew = CGAffineTransformMake(1.0f, std::tan(tv.skew.y * kSpriteDegreesToRadians),
            std::tan(tv.skew.x * kSpriteDegreesToRadians), 1.0f, 0.0f, 0.0f);
        m = CGAffineTransformConcat(skew, m);
    }
    if (mask & CC_HONOR_PARENT_TRANSFORM_SCALE)
        m = CGAffineTransformScale(m, tv.scale.x, tv.scale.y);
    return CGAffineTransformTranslate(m, -tv.ap.x, -tv.ap.y);
}

} // namespace

// Creation

CCSprite::CCSprite()
    : m_blendFunc(kDefaultBlendFunc)
{
    // This runs updateBlendFunc as well, which replaces the blend function given in the
    // initialiser.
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

// Gives none when the frame name is unknown, so callers with names from content have to test the
// result.
Ref<CCSprite> CCSprite::spriteWithSpriteFrameName(const std::string& name)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    if (!sprite->initWithSpriteFrameName(name))
        return {};
    return sprite;
}

Ref<CCSprite> CCSprite::spriteWithFile(const std::string& file)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    if (!sprite->initWithFile(file))
        return {};
    return sprite;
}

Ref<CCSprite> CCSprite::spriteWithFile_rect(const std::string& file, const CGRect& rect)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    if (!sprite->initWithFile_rect(file, rect))
        return {};
    return sprite;
}

Ref<CCSprite> CCSprite::spriteWithBatchNode_rect(CCSpriteBatchNode& batchNode, const CGRect& rect)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    sprite->initWithBatchNode_rect(batchNode, rect);
    return sprite;
}

bool CCSprite::initWithFile(const std::string& file)
{
    QV_ASSERT(!file.empty(), "Invalid filename for sprite");
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!texture)
        return false;
    initWithTexture(texture);
    return true;
}

bool CCSprite::initWithFile_rect(const std::string& file, const CGRect& rect)
{
    QV_ASSERT(!file.empty(), "Invalid filename for sprite");
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!texture)
        return false;
    initWithTexture_rect(texture, rect);
    return true;
}

bool CCSprite::initWithSpriteFrameName(const std::string& name)
{
    QV_ASSERT(!name.empty(), "Invalid spriteFrameName for sprite");
    // Frame names come from content: a missing one is logged by the cache and the sprite is not made.
    Ref<CCSpriteFrame> frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (!frame)
        return false;
    initWithSpriteFrame(frame);
    return true;
}

Ref<CCSprite> CCSprite::spriteWithCGImage_key(const platform::Image* image, const std::string& key)
{
    Ref<CCSprite> sprite = makeRef<CCSprite>();
    if (!sprite->initWithCGImage_key(image, key))
        return {};
    return sprite;
}

bool CCSprite::initWithCGImage_key(const platform::Image* image, const std::string& key)
{
    QV_ASSERT(image, "Invalid CGImageRef for sprite");
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addCGImage_forKey(image, key);
    if (!texture)
        return false;
    initWithTexture(texture);
    return true;
}

void CCSprite::initWithBatchNode_rect(CCSpriteBatchNode& batchNode, const CGRect& rect)
{
    initWithBatchNode_rect_rotated(batchNode, rect, false);
}

void CCSprite::initWithBatchNode_rect_rotated(CCSpriteBatchNode& batchNode, const CGRect& rect, bool rotated)
{
    initWithBatchNode_rectInPixels_rotated(batchNode, CC_RECT_POINTS_TO_PIXELS(rect), rotated);
}

void CCSprite::initWithBatchNode_rectInPixels(CCSpriteBatchNode& batchNode, const CGRect& rect)
{
    initWithBatchNode_rectInPixels_rotated(batchNode, rect, false);
}

void CCSprite::initWithBatchNode_rectInPixels_rotated(CCSpriteBatchNode& batchNode, const CGRect& rect, bool rotated)
{
    // setTexture asserts that the sprite is not in batch mode, so useBatchNode comes last. The
    // sprite is linked to the batch here but not added to it as a child.
    setTexture(Ref<CCTexture2D>(batchNode.texture()));
    setTextureRectInPixels_rotated_untrimmedSize(rect, rotated, rect.size);
    useBatchNode(batchNode);
}

void CCSprite::initWithTexture(const Ref<CCTexture2D>& texture)
{
    QV_ASSERT(texture, "Invalid texture for sprite");
    // contentSize is in points, like the rectangle passed on; the conversion to pixels happens
    // once, in initWithTexture_rect_rotated.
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
    // The first call sets the texture and a plain rectangle. setDisplayFrame then adds what that
    // rectangle cannot express: rotation, trim offset and the untrimmed size.
    initWithTexture_rect(Ref<CCTexture2D>(frame->texture()), frame->rect());
    setDisplayFrame(*frame);
}

std::string CCSprite::description() const
{
    return platform::stringWithFormat("<%@ = %08X | Rect = (%.2f,%.2f,%.2f,%.2f) | tag = %i | atlasIndex = %i>",
        ccClassName(*this), uintptr_t(this), m_rect.origin.x, m_rect.origin.y, m_rect.size.width, m_rect.size.height,
        tag(), int32_t(m_atlasIndex));
}

// Texture rectangle

void CCSprite::setTextureRectInPixels_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize)
{
    // All rectangle, frame and flip changes end here. rect is the trimmed image in texture pixels,
    // given upright even when it is stored rotated, and untrimmedSize becomes the content size, so
    // anchoring uses the box before trimming.
    noteDrawingChanged();
    m_rectInPixels = rect;
    m_rect = CC_RECT_PIXELS_TO_POINTS(rect);
    m_rectRotated = rotated;
    setContentSizeInPixels(untrimmedSize);
    updateTextureCoords(rect);

    // The sprite's own flips mirror where a trimmed image sits in its untrimmed box too.
    CGPoint relative = m_unflippedOffsetPositionFromCenter;
    if (m_flipX)
        relative.x = -relative.x;
    if (m_flipY)
        relative.y = -relative.y;
    CGSize size = contentSizeInPixels();
    // Centres the trimmed image in the untrimmed box, then shifts it by the frame's offset. A 60
    // by 40 image in a 100 by 80 box with offset (5, 0) starts at (25, 20); flipped horizontally
    // it starts at (15, 20).
    m_offsetPositionInPixels
        = ccp((size.width - rect.size.width) / 2 + relative.x, (size.height - rect.size.height) / 2 + relative.y);

    // In a batch the corners need the full transform, so they are left to updateTransform. The
    // texture coordinates set above stay in m_quad and go to the atlas with them.
    if (m_usesBatchNode) {
        m_dirty = true;
        return;
    }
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
    // A batched sprite is drawn with the atlas texture, so its coordinates must be fractions of
    // that one. Without a texture the old coordinates stay, and the divisions below are not
    // reached.
    CCTexture2D* texture = m_usesBatchNode && m_textureAtlas ? m_textureAtlas->texture() : m_texture.get();
    if (!texture)
        return;
    float width = float(texture->pixelsWide());
    float height = float(texture->pixelsHigh());

    if (m_rectRotated) {
        // Stored turned by 90 degrees: the rectangle's width runs along the texture's height.
        float left = rect.origin.x / width;
        // Width and height trade places. An upright size of 60 by 40 at the origin of a 200 by 100
        // texture gives right 40/200 = 0.2 and bottom 60/100 = 0.6. The sprite's horizontal
        // direction now runs along top to bottom, which is why flipX swaps those two.
        float right = left + rect.size.height / width;
        float top = rect.origin.y / height;
        float bottom = top + rect.size.width / height;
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
    // Swapping both pairs turns the picture by 180 degrees. The sprite's own flips come on top, so
    // a turned frame with flipX ends up mirrored vertically alone.
    if (m_rectFlipped) {
        std::swap(left, right);
        std::swap(top, bottom);
    }
    if (m_flipX)
        std::swap(left, right);
    if (m_flipY)
        std::swap(top, bottom);
    // The lower corners take the larger v, because texture rows count downwards while the sprite's
    // y axis points up.
    m_quad.bl.texCoords = { left, bottom };
    m_quad.br.texCoords = { right, bottom };
    m_quad.tl.texCoords = { left, top };
    m_quad.tr.texCoords = { right, top };
}

// Frames

void CCSprite::setDisplayFrame(CCSpriteFrame& frame)
{
    // The offset and the two rectangle flags have to be stored before the last call, which reads
    // the offset and the flip flag while it computes the quad. In batch mode the frame must share
    // the sprite's texture name, since setTexture asserts there.
    m_unflippedOffsetPositionFromCenter = frame.offsetInPixels();
    if (textureName(frame.texture()) != textureName(m_texture.get()))
        setTexture(Ref<CCTexture2D>(frame.texture()));
    m_rectRotated = frame.rotated();
    m_rectFlipped = frame.flipX() && frame.flipY();
    setTextureRectInPixels_rotated_untrimmedSize(frame.rectInPixels(), frame.rotated(), frame.originalSizeInPixels());
}

void CCSprite::setDisplayFrameWithAnimationName_index(const std::string& animationName, uint32_t frameIndex)
{
    QV_ASSERT(!animationName.empty(), "CCSprite#setDisplayFrameWithAnimationName. animationName must not be nil");
    Ref<CCAnimation> animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    QV_ASSERT(animation, "CCSprite#setDisplayFrameWithAnimationName: Frame not found");
    QV_ASSERT(frameIndex < animation->frames().size() && animation->frames()[frameIndex],
        "CCSprite#setDisplayFrame. Invalid frame");
    setDisplayFrame(*animation->frames()[frameIndex]);
}

// Compares the rectangle in points and the texture name. Rotation, offset and flips are not looked
// at, so two frames that differ just in those count as the same.
bool CCSprite::isFrameDisplayed(const CCSpriteFrame* frame) const
{
    return frame && frame->rect() == m_rect && textureName(frame->texture()) == textureName(m_texture.get());
}

Ref<CCSpriteFrame> CCSprite::displayedFrame() const
{
    // Uses the offset before flipping and the content size as the original size. The sprite's own
    // flips are left out, so showing the frame again on a flipped sprite mirrors it once and not
    // twice.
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
    noteDrawingChanged();
    m_flipX = flip;
    // Runs the whole rectangle update, because a flip changes the trim offset as well as the
    // texture coordinates. Passing the current content size keeps the untrimmed box as it is.
    setTextureRectInPixels_rotated_untrimmedSize(m_rectInPixels, m_rectRotated, contentSizeInPixels());
}

void CCSprite::setFlipY(bool flip)
{
    if (flip == m_flipY)
        return;
    noteDrawingChanged();
    m_flipY = flip;
    setTextureRectInPixels_rotated_untrimmedSize(m_rectInPixels, m_rectRotated, contentSizeInPixels());
}

// Colour and opacity

void CCSprite::setColor(ccColor3B color)
{
    // m_colorUnmodified keeps the colour as it was set, while m_color may be premultiplied. With
    // opacity 128 a channel of 200 is drawn as 200 * 128 / 255 = 100. Scaling from the stored
    // original each time keeps repeated fades from losing precision.
    m_color = m_colorUnmodified = color;
    if (m_opacityModifyRGB) {
        m_color.r = uint8_t(color.r * m_opacity / 255);
        m_color.g = uint8_t(color.g * m_opacity / 255);
        m_color.b = uint8_t(color.b * m_opacity / 255);
    }
    updateColor();
}

// Gives back the colour as it was set, whether or not the drawn one is premultiplied.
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
    // Read before the mode changes: once the flag is off, color() would return the premultiplied
    // value and the sprite would stay darkened.
    ccColor3B plain = color();
    m_opacityModifyRGB = modify;
    setColor(plain);
}

void CCSprite::updateColor()
{
    noteDrawingChanged();
    ccColor4B corner { m_color.r, m_color.g, m_color.b, m_opacity };
    m_quad.bl.colors = corner;
    m_quad.br.colors = corner;
    m_quad.tl.colors = corner;
    m_quad.tr.colors = corner;
    if (!m_usesBatchNode)
        return;
    // With an atlas slot the new colour is written there at once, and no transform has to be
    // computed. Without one there is nowhere to write yet, so the flags leave it to a later
    // updateTransform.
    if (m_atlasIndex != CCSpriteIndexNotInitialized)
        m_textureAtlas->updateQuad_atIndex(m_quad, m_atlasIndex);
    else
        m_dirty = m_recursiveDirty = true;
}

// Texture and blending

void CCSprite::setTexture(const Ref<CCTexture2D>& texture)
{
    noteDrawingChanged();
    QV_ASSERT(
        !m_usesBatchNode, "CCSprite: setTexture doesn't work when the sprite is rendered using a CCSpriteBatchNode");
    m_texture = texture;
    updateBlendFunc();
}

void CCSprite::updateBlendFunc()
{
    QV_ASSERT(!m_usesBatchNode,
        "CCSprite: updateBlendFunc doesn't work when the sprite is rendered using a CCSpriteBatchNode");
    // Premultiplied texels already contain their alpha, so the source factor is GL_ONE and the
    // vertex colour has to be scaled by the opacity too. Otherwise the blend stage multiplies by
    // alpha and the colour stays plain. Blend function and colour mode must change together.
    if (m_texture && m_texture->hasPremultipliedAlpha()) {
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
    QV_ASSERT(
        !m_usesBatchNode, "If CCSprite is being rendered by CCSpriteBatchNode, CCSprite#draw SHOULD NOT be called");
    // The default blend function is taken to be in force on entry, so GL is touched only for a
    // different one, which is undone after drawing. Leaving it set would change how the nodes
    // drawn next are blended.
    bool ownBlend = m_blendFunc != kDefaultBlendFunc;
    if (ownBlend)
        glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    glBindTexture(GL_TEXTURE_2D, textureName(m_texture.get()));

    // GL reads the four corners from m_quad in the order they lie in memory, so the order of the
    // quad's members has to form a valid triangle strip.
    const auto* corner = reinterpret_cast<const char*>(&m_quad);
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, vertices));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, corner + offsetof(ccV3F_C4B_T2F, colors));
    glTexCoordPointer(2, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (ownBlend)
        glBlendFunc(kDefaultBlendFunc.src, kDefaultBlendFunc.dst);
}

bool CCSprite::ownDrawingBox(CGRect& box)
{
    // A batch node draws a batch-drawn sprite's quad in its own space.
    if (typeid(*this) != typeid(CCSprite) || m_usesBatchNode)
        return false;
    const ccVertex3F corners[4] = { m_quad.bl.vertices, m_quad.br.vertices, m_quad.tl.vertices, m_quad.tr.vertices };
    float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const ccVertex3F& corner : corners) {
        x0 = std::min(x0, corner.x), y0 = std::min(y0, corner.y);
        x1 = std::max(x1, corner.x), y1 = std::max(y1, corner.y);
    }
    box = CGRectMake(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// Mode

void CCSprite::useSelfRender()
{
    // Cuts the links to the batch and rebuilds the corners from the offset and rectangle. In batch
    // mode updateTransform leaves transformed or collapsed corners in m_quad, and drawing those
    // under the node's own transform would misplace the sprite.
    m_atlasIndex = CCSpriteIndexNotInitialized;
    m_usesBatchNode = false;
    m_textureAtlas = nullptr;
    m_batchNode = nullptr;
    m_dirty = m_recursiveDirty = false;
    float x1 = m_offsetPositionInPixels.x;
    float y1 = m_offsetPositionInPixels.y;
    float x2 = x1 + m_rectInPixels.size.width;
    float y2 = y1 + m_rectInPixels.size.height;
    m_quad.bl.vertices = { x1, y1, 0 };
    m_quad.br.vertices = { x2, y1, 0 };
    m_quad.tl.vertices = { x1, y2, 0 };
    m_quad.tr.vertices = { x2, y2, 0 };
}

// Links the sprite without giving it an atlas index. updateTransform writes at m_atlasIndex, so an
// index has to be assigned before it runs.
void CCSprite::useBatchNode(CCSpriteBatchNode& batchNode)
{
    m_usesBatchNode = true;
    m_textureAtlas = batchNode.textureAtlas();
    m_batchNode = &batchNode;
}

// Batch mode

void CCSprite::getTransformValues(ccTransformValues& values) const
{
    values.pos = positionInPixels();
    values.scale = ccp(scaleX(), scaleY());
    values.rotation = rotation();
    values.skew = ccp(skewX(), skewY());
    values.ap = anchorPointInPixels();
    values.visible = visible();
}

// Puts all corners on one point, so the quad covers no pixels but keeps its atlas slot. Hiding a
// sprite this way leaves the indices of the others alone.
void CCSprite::collapseQuad()
{
    m_quad.bl.vertices = m_quad.br.vertices = m_quad.tl.vertices = m_quad.tr.vertices = { 0, 0, 0 };
}

void CCSprite::updateTransform()
{
    QV_ASSERT(
        m_usesBatchNode, "updateTransform is only valid when CCSprite is being renderd using an CCSpriteBatchNode");
    if (!m_dirty)
        return;

    CGAffineTransform matrix = CGAffineTransformIdentity;
    bool shown = visible();
    // A direct child of the batch, or a sprite without a parent, needs just its own transform, so
    // the matrix is written out in one go instead of being multiplied up step by step.
    if (shown && (!parent() || parent() == m_batchNode)) {
        float radians = -rotation() * kSpriteDegreesToRadians;
        float c = 1, s = 0;
        if (rotation() != 0) {
            c = std::cos(radians);
            s = std::sin(radians);
        }
        float tx = skewX() != 0 ? std::tan(skewX() * kSpriteDegreesToRadians) : 0;
        float ty = skewY() != 0 ? std::tan(skewY() * kSpriteDegreesToRadians) : 0;
        CGPoint p = positionInPixels();
        CGPoint anchor = anchorPointInPixels();
        // Adding the anchor here cancels the shift by the anchor below. With no rotation, skew or
        // scaling, the lower left corner of the content box then lands on the position itself.
        if (!isRelativeAnchorPoint())
            p = ccpAdd(p, anchor);
        float a = (c - s * ty) * scaleX();
        float b = (s + c * ty) * scaleX();
        float cc = (c * tx - s) * scaleY();
        float d = (c + s * tx) * scaleY();
        // The last two values place the anchor point exactly on p, whatever the rotation, skew and
        // scale are.
        matrix
            = CGAffineTransformMake(a, b, cc, d, p.x - anchor.x * a - anchor.y * cc, p.y - anchor.x * b - anchor.y * d);
    } else if (shown) {
        // A sprite inside a sprite: its own transform in full, then what each ancestor lets through.
        int32_t mask = CC_HONOR_PARENT_TRANSFORM_ALL;
        for (CCNode* node = this; node && node != m_batchNode; node = node->parent()) {
            auto* sprite = dynamic_cast<CCSprite*>(node);
            QV_ASSERT(sprite,
                "CCSprite should be a CCSprite subclass. Probably you initialized an sprite with a batchnode, but you "
                "didn't add it to the batch node.");
            ccTransformValues values;
            sprite->getTransformValues(values);
            // A hidden ancestor hides the whole branch, so the walk can stop and the quad is
            // collapsed below.
            if (!values.visible) {
                shown = false;
                break;
            }
            // The child's matrix comes first and the ancestor's is applied after it. The mask in
            // use belongs to the node one level down and says which parts of this ancestor it
            // accepts; the sprite itself starts with all of them.
            matrix = CGAffineTransformConcat(matrix, spriteBatchNodeMatrix(values, mask));
            mask = sprite->m_honorParentTransform;
        }
    }

    if (!shown) {
        collapseQuad();
    } else {
        float x1 = m_offsetPositionInPixels.x;
        float y1 = m_offsetPositionInPixels.y;
        float x2 = x1 + m_rectInPixels.size.width;
        float y2 = y1 + m_rectInPixels.size.height;
        float z = vertexZ();
        auto place = [&](float x, float y) -> ccVertex3F {
            return { matrix.tx + matrix.a * x + matrix.c * y, matrix.ty + matrix.b * x + matrix.d * y, z };
        };
        m_quad.bl.vertices = place(x1, y1);
        m_quad.br.vertices = place(x2, y1);
        m_quad.tl.vertices = place(x1, y2);
        m_quad.tr.vertices = place(x2, y2);
    }
    // Sends positions, colours and texture coordinates together, so earlier changes that just set
    // m_dirty take effect here. The flags are cleared after the write; clearing m_recursiveDirty
    // lets markDirtyForBatch work again.
    m_textureAtlas->updateQuad_atIndex(m_quad, m_atlasIndex);
    m_dirty = m_recursiveDirty = false;
}

void CCSprite::setDirtyRecursively(bool dirty)
{
    m_dirty = m_recursiveDirty = dirty;
    if (!m_hasChildren || !children())
        return;
    for (platform::Object* object : *children())
        static_cast<CCNode*>(object)->setDirtyRecursively(true);
}

// Descendants have their corners computed through this sprite, so they must be redone too. A set
// m_recursiveDirty means the branch has already been marked, so several setter calls in a row walk
// the children once.
void CCSprite::markDirtyForBatch()
{
    if (!m_usesBatchNode || m_recursiveDirty)
        return;
    m_dirty = m_recursiveDirty = true;
    if (m_hasChildren)
        setDirtyRecursively(true);
}

// Marks this sprite and the sprites above it, up to the batch node. sortAllChildren stops at an
// unmarked sprite, so a gap in this chain would keep a change further down from being sorted. The
// early return ends the repeated visits that the loop and the recursion make.
void CCSprite::setReorderChildDirtyRecursively()
{
    if (isReorderChildDirty())
        return;
    setReorderChildDirty(true);
    for (CCNode* node = parent(); node && node != m_batchNode; node = node->parent()) {
        if (auto* sprite = dynamic_cast<CCSprite*>(node))
            sprite->setReorderChildDirtyRecursively();
    }
}

void CCSprite::sortAllChildren()
{
    if (!isReorderChildDirty())
        return;
    // In a batch the sort goes on into each child, since the drawing order covers the whole tree.
    // Branches without the mark return at once.
    bool batched = m_usesBatchNode;
    CCNode::sortAllChildren(); // sorts by (z, arrival) and clears the mark
    if (batched && children()) {
        for (platform::Object* object : *children())
            static_cast<CCNode*>(object)->sortAllChildren();
    }
    setReorderChildDirty(false);
}

// Children

void CCSprite::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    if (m_usesBatchNode) {
        auto* sprite = dynamic_cast<CCSprite*>(child.get());
        QV_ASSERT(sprite, "CCSprite only supports CCSprites as children when using CCSpriteBatchNode");
        // The quads of a batch share the atlas texture, so a child with another texture would show
        // the wrong picture.
        QV_ASSERT(textureName(sprite->texture()) == textureName(m_textureAtlas->texture()),
            "CCSprite is not using the same texture id");
        // The child joins the batch before it is attached to this sprite. Marking the path up to
        // the batch afterwards makes the later sort put it in its place by z.
        m_batchNode->appendChild(*sprite);
        if (!isReorderChildDirty())
            setReorderChildDirtyRecursively();
    }
    CCNode::addChild_z_tag(child, z, tag);
    m_hasChildren = true;
}

void CCSprite::reorderChild_z(const Ref<CCNode>& child, int32_t z)
{
    QV_ASSERT(child, "Child must be non-nil");
    QV_ASSERT(children() && children()->containsObject(child.get()), "Child doesn't belong to Sprite");
    if (z == child->zOrder())
        return;
    // A mark that is already set means a sort is pending, so the batch is told just for the first
    // change. An unchanged z returned above without causing a sort.
    if (m_usesBatchNode && !isReorderChildDirty()) {
        setReorderChildDirtyRecursively();
        m_batchNode->reorderBatch(true);
    }
    CCNode::reorderChild_z(child, z);
}

void CCSprite::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    // The atlas slot is given up while the child is still attached here. The membership test keeps
    // a node that belongs elsewhere from losing its slot.
    if (m_usesBatchNode && child && children() && children()->containsObject(child.get())) {
        if (auto* sprite = dynamic_cast<CCSprite*>(child.get()))
            m_batchNode->removeSpriteFromAtlas(*sprite);
    }
    CCNode::removeChild_cleanup(child, cleanup);
    m_hasChildren = children() && children()->count() > 0;
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_usesBatchNode && children()) {
        // Walks a copy of the list, so the loop stays valid even if the list changes during the
        // calls. The children themselves are detached afterwards in one step.
        Ref<CCArray> snapshot = children()->copy();
        for (platform::Object* object : *snapshot) {
            if (auto* sprite = dynamic_cast<CCSprite*>(object))
                m_batchNode->removeSpriteFromAtlas(*sprite);
        }
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_hasChildren = false;
}

// Node setters

void CCSprite::setPosition(CGPoint position)
{
    // The node stores the new value first, then the sprite and its descendants are marked, because
    // batched corners have this transform worked into them. The setters below follow the same
    // pattern; for a sprite that draws itself, marking does nothing.
    CCNode::setPosition(position);
    markDirtyForBatch();
}

void CCSprite::setPositionInPixels(CGPoint position)
{
    CCNode::setPositionInPixels(position);
    markDirtyForBatch();
}

void CCSprite::setRotation(float degrees)
{
    CCNode::setRotation(degrees);
    markDirtyForBatch();
}

void CCSprite::setSkewX(float degrees)
{
    CCNode::setSkewX(degrees);
    markDirtyForBatch();
}

void CCSprite::setSkewY(float degrees)
{
    CCNode::setSkewY(degrees);
    markDirtyForBatch();
}

void CCSprite::setScaleX(float scale)
{
    CCNode::setScaleX(scale);
    markDirtyForBatch();
}

void CCSprite::setScaleY(float scale)
{
    CCNode::setScaleY(scale);
    markDirtyForBatch();
}

void CCSprite::setScale(float scale)
{
    CCNode::setScale(scale);
    markDirtyForBatch();
}

void CCSprite::setVertexZ(float z)
{
    // updateTransform writes this value as the z of all four corners. Descendants use their own
    // vertexZ and do not inherit it.
    CCNode::setVertexZ(z);
    markDirtyForBatch();
}

void CCSprite::setAnchorPoint(CGPoint point)
{
    CCNode::setAnchorPoint(point);
    markDirtyForBatch();
}

void CCSprite::setVisible(bool visible)
{
    // Descendants have to be marked as well: each one checks its ancestors in updateTransform and
    // collapses its quad when one of them is hidden.
    CCNode::setVisible(visible);
    markDirtyForBatch();
}

void CCSprite::setIsRelativeAnchorPoint(bool relative)
{
    // Has to be chosen before the sprite joins a batch, as the assertion refuses a change
    // afterwards.
    QV_ASSERT(!m_usesBatchNode, "relativeTransformAnchor is invalid in CCSprite");
    CCNode::setIsRelativeAnchorPoint(relative);
}
