/*
 * Shows sprite frames on a polygon sprite, picked by frame name or by a node key that also brings
 * a shape, an anchor and drawing settings from the frame data cache. setNodeKey puts the shape in
 * place first and then passes the frame to setDisplayFrame, which sets offset, texture and
 * rectangle. While the sprite belongs to a batch pool, a texture change goes through the pool, so
 * that its atlas slot follows the texture. m_spriteFrame remembers the frame on show and is
 * cleared when it must be applied or built again.
 */
#include "view/world/nodes/LGSprite.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/textures/LTSpriteFrame.h"

namespace {

uint32_t worldSpriteTextureName(const CCTexture2D* texture)
{
    // Textures are compared by this name, so two texture objects with one name count as the same,
    // and no texture counts as 0.
    return texture ? texture->name() : 0;
}

} // namespace

LGSprite::LGSprite()
    : m_drawingInfo(LGDrawingInfoTable(kLGDrawingTagDefault))
{
}

void LGSprite::initWithTexture_shape_rotated(const Ref<CCTexture2D>& texture, const Ref<LGShape>& shape, bool rotated)
{
    LGPolygonSprite::initWithTexture_shape_rotated(texture, shape, rotated);
    // Written directly, because setDrawingTag returns early on an unchanged tag and would leave
    // settings that setNodeKey had changed.
    m_drawingTag = kLGDrawingTagDefault;
    m_drawingInfo = LGDrawingInfoTable(kLGDrawingTagDefault);
}

bool LGSprite::initWithSpriteFrameName(const std::string& name)
{
    QV_ASSERT(!name.empty(), "Invalid spriteFrameName for sprite");
    Ref<CCSpriteFrame> frame = LTSpriteFrame::spriteFrameNamed(name);
    if (!frame)
        return false;
    // The engine sprite's own initialiser is called, past the polygon sprite's. It knows only
    // texture and rectangle; setDisplayFrame then adds offset, rotation and untrimmed size.
    CCSprite::initWithTexture_rect(Ref<CCTexture2D>(frame->texture()), frame->rect());
    setDisplayFrame(*frame);
    return true;
}

Ref<LGSprite> LGSprite::spriteWithSpriteFrameName(const std::string& name)
{
    auto sprite = makeRef<LGSprite>();
    if (!sprite->initWithSpriteFrameName(name))
        return {};
    return sprite;
}

Ref<CCSpriteFrame> LGSprite::spriteFrameForNodeKey(const std::string& key)
{
    return LTSpriteFrame::spriteFrameNamed(key);
}

bool LGSprite::validateNodeKey(const std::string& key)
{
    return LTSpriteFrame::spriteFrameExists(key);
}

Ref<LGSprite> LGSprite::spriteWithNodeKey(const std::string& key)
{
    Ref<CCSpriteFrame> frame = spriteFrameForNodeKey(key);
    auto sprite = makeRef<LGSprite>();
    // A missing frame is only logged: unlike spriteWithSpriteFrameName, this returns a sprite in
    // any case, with its key set.
    if (!frame)
        LLOG_ERROR(LogGroup::LGameWorld, "LGSprite Error: missing frame with key: '%@'", key);
    else {
        sprite->CCSprite::initWithTexture_rect(Ref<CCTexture2D>(frame->texture()), frame->rect());
        sprite->setDisplayFrame(*frame);
    }
    sprite->setNodeKey(key);
    return sprite;
}

std::string LGSprite::description() const
{
    // The atlas index is printed signed, so kLGAtlasIndexNone appears as -1.
    return platform::stringWithFormat("<%@ = %08X | Rect = (%.2f,%.2f,%.2f,%.2f) | tag = %i | atlasIndex = %i | "
                                      "nodeKey = %@ | flags = %u (culling: enabled=%u on=%u) >",
        ccClassName(*this), uintptr_t(this), double(m_rect.origin.x), double(m_rect.origin.y),
        double(m_rect.size.width), double(m_rect.size.height), tag(), int32_t(atlasIndex()), m_nodeKey, flags(),
        (flags() >> 16) & 1u, (flags() >> 17) & 1u);
}

void LGSprite::setNodeKey(const std::string& key)
{
    if (key == m_nodeKey)
        return;
    m_nodeKey = key;
    LGFrameData* data = LGFrameDataCache::sharedCache()->frameDataForKey(key);
    if (data && data->shape()) {
        // This shape belongs to the cached frame data and is shared; setShape keeps the sprite
        // from rescaling the cache's own.
        setShape(Ref<LGShape>(data->shape()));
    } else if (shape()) {
        // A key without a shape of its own draws its whole box, not the last key's cut.
        setShape(nullptr);
        setTextureRect_rotated_untrimmedSize(m_rect, m_rectRotated, contentSize());
    }
    // Without frame data the new key is stored, but anchor, drawing settings and displayed frame
    // stay those of the previous key.
    if (!data)
        return;
    setAnchorPoint(data->anchor());
    // Only these three settings come from the frame data; the rest of the preset stays with the
    // drawing tag.
    if (!LGDrawingInfoIsNull(data->drawingInfo())) {
        m_drawingInfo.opaque = data->drawingInfo().opaque;
        m_drawingInfo.alphaTest = data->drawingInfo().alphaTest;
        m_drawingInfo.depthTest = data->drawingInfo().depthTest;
    }
    // Frame data may exist without a sprite frame, and then the old picture stays. Clearing
    // m_spriteFrame gets past the early return in setDisplayFrame, which would otherwise skip a
    // frame already on show.
    if (validateNodeKey(key)) {
        if (Ref<CCSpriteFrame> frame = spriteFrameForNodeKey(key)) {
            m_spriteFrame = nullptr; // the frame is shown anew over the new shape
            setDisplayFrame(*frame);
        }
    }
}

void LGSprite::setDrawingTag(uint32_t tag)
{
    // The same tag keeps settings taken from frame data; a different one replaces them with its
    // preset.
    if (tag == m_drawingTag)
        return;
    m_drawingTag = tag;
    m_drawingInfo = LGDrawingInfoTable(tag);
}

void LGSprite::setDisplayFrame(CCSpriteFrame& frame)
{
    if (&frame == m_spriteFrame.get())
        return;
    m_unflippedOffsetPositionFromCenter = frame.offsetInPixels();
    if (worldSpriteTextureName(frame.texture()) != worldSpriteTextureName(m_texture.get()))
        setTexture(Ref<CCTexture2D>(frame.texture()));
    m_rectRotated = frame.rotated();
    // True only for a flip on both axes, which equals a half turn; a flip on one axis leaves it
    // false.
    m_rectFlipped = frame.flipX() && frame.flipY();
    setTextureRect_rotated_untrimmedSize(frame.rect(), frame.rotated(), frame.originalSize());
    // Remembered last, because setTexture above clears it when the sprite is in a pool.
    m_spriteFrame = Ref<CCSpriteFrame>(&frame);
}

bool LGSprite::isFrameDisplayed(const CCSpriteFrame* frame) const
{
    if (!frame)
        return false;
    if (frame == m_spriteFrame.get())
        return true;
    // Another frame object also counts as displayed if rectangle and texture name agree; rotation
    // and offset are not compared.
    return frame->rect() == m_rect
        && worldSpriteTextureName(frame->texture()) == worldSpriteTextureName(m_texture.get());
}

Ref<CCSpriteFrame> LGSprite::displayedFrame() const
{
    if (!m_spriteFrame) {
        // Built from the sprite's current state on request and then kept. The content size is in
        // points and the frame wants pixels: 20x10 at factor 2 becomes 40x20.
        float factor = CC_CONTENT_SCALE_FACTOR();
        CGSize size = contentSize();
        m_spriteFrame = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(m_texture,
            CC_RECT_POINTS_TO_PIXELS(m_rect), m_rectRotated, m_unflippedOffsetPositionFromCenter,
            CGSizeMake(size.width * factor, size.height * factor));
    }
    return m_spriteFrame;
}

void LGSprite::setTexture(const Ref<CCTexture2D>& texture)
{
    // Updated before the early return, so the id is refreshed even when the texture object is the
    // same.
    m_textureId = worldSpriteTextureName(texture.get());
    if (texture.get() == m_texture.get())
        return;
    if (m_polygonBatchNode) {
        auto* pool = dynamic_cast<LGBatchPool*>(m_polygonBatchNode);
        QV_ASSERT(
            pool, "LGSprite must belong to a LGBatchPool in order to change textures while supporting batched draws");
        // The pool is called while m_texture still holds the old texture; the new one is stored
        // only afterwards. The remembered frame is dropped because it belongs to the old texture.
        pool->setTextureAtlasWithTexture_sprite(texture.get(), *this);
        m_texture = texture;
        m_spriteFrame = nullptr;
        return;
    }
    CCSprite::setTexture(texture);
}
