/*
 * Hangs one animated sprite on a world object's node and takes it down again. Both creation paths
 * first call `destroySprite`, then build a sprite from the animation's first valid frame, place it
 * through the attach point and hand it to a fresh player. The looping path gives up quietly when
 * no sprite can be made, while the one-shot path still runs its finish block so that a caller
 * waiting on it goes on. The object is held weakly, and the sprite is held here as well as by its
 * parent node, which lets it survive being hidden.
 */
#include "view/world/objects/LGObjectAttachment.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/world/anim/LGAnimation.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/anim/LGAnimationFrame.h"
#include "view/world/anim/LGAnimationPlayer.h"
#include "view/world/objects/LGObject.h"

// The drawing preset of looping attachments.
static constexpr uint32_t kLGAttachmentDrawingTag = 8;

// The player is stopped before the sprite is taken off its parent, so no animation still drives a
// sprite that is going away.
LGObjectAttachment::~LGObjectAttachment()
{
    if (m_animPlayer)
        m_animPlayer->stopAnimation();
    m_animPlayer = nullptr;
    destroySprite();
}

Ref<LGObjectAttachment> LGObjectAttachment::attachmentWithParent_attachPoint(
    LGObject* parent, const Ref<LGAttachPoint>& attachPoint)
{
    Ref<LGObjectAttachment> attachment = makeRef<LGObjectAttachment>();
    attachment->initWithParent_attachPoint(parent, attachPoint);
    return attachment;
}

void LGObjectAttachment::initWithParent_attachPoint(LGObject* parent, const Ref<LGAttachPoint>& attachPoint)
{
    QV_ASSERT(attachPoint, "nil attach point given to LGObjectAttachment");
    QV_ASSERT(parent, "nil parent given to LGObjectAttachment");
    m_parent = parent;
    m_attachPoint = attachPoint;
}

// The pointer is not held for the caller; it is null once the object is gone.
LGObject* LGObjectAttachment::parent() const
{
    return m_parent.lock().get();
}

// The two out values are written only when a sprite's frame data is found; on a null result they
// keep what the caller had.
Ref<LGSprite> LGObjectAttachment::makeSprite(const std::string& key, CGPoint* frameOffset, CGPoint* frameAnchor)
{
    LGAnimation* animation = LGAnimationCache::sharedCache()->animationForKey(key);
    LGAnimationFrame* frame = animation ? animation->firstValidFrame() : nullptr;
    LGFrameData* data = frame ? frame->frameData() : nullptr;
    // Animations and frame data come from content files: a gap there shows nothing.
    if (!data) {
        LLOG_ERROR(LogGroup::LGameWorld, "LGObjectAttachment: Frame data nil! (animation '%@')", key);
        return nullptr;
    }
    *frameOffset = frame->offset();
    *frameAnchor = data->anchor();
    return LGSprite::spriteWithNodeKey(*frame->frameKey());
}

// The attach point's offset is a fraction of the parent's content size, not a distance: on an 80
// by 40 node, (0.5, 0.25) places the sprite at (40, 10).
void LGObjectAttachment::placeOn(CCNode& parentNode)
{
    parentNode.addChild(m_sprite);
    const CGSize size = parentNode.contentSize();
    const CGPoint offset = m_attachPoint->offset();
    m_sprite->setPosition(CGPointMake(size.width * offset.x, size.height * offset.y));
}

void LGObjectAttachment::createAnimatedSprite_parentSprite(const std::string& key, CCNode* parentNode)
{
    // The old sprite goes even if the new one cannot be made, which leaves the attachment with no
    // sprite, no player and an empty name.
    destroySprite();
    CGPoint offset, anchor;
    Ref<LGSprite> sprite = parentNode ? makeSprite(key, &offset, &anchor) : nullptr;
    if (!sprite)
        return;
    m_sprite = sprite;
    m_sprite->setDrawingTag(kLGAttachmentDrawingTag);
    placeOn(*parentNode);
    const CGSize size = m_sprite->contentSize();
    // The frame offset is in points but an anchor is a fraction of the sprite, hence the division.
    // With width 40, anchor 0.5 and offset 10 the anchor becomes 0.25, which shifts the sprite 10
    // points to the right. A side of zero keeps the plain anchor, avoiding a division by zero.
    m_sprite->setAnchorPoint(CGPointMake(size.width > 0 ? anchor.x - offset.x / size.width : anchor.x,
        size.height > 0 ? anchor.y - offset.y / size.height : anchor.y));
    m_sprite->setVertexZ(parentNode->vertexZ());
    m_animPlayer = makeRef<LGAnimationPlayer>();
    m_animPlayer->initWithTarget(m_sprite);
    m_animPlayer->playAnimation(key);
    m_attachName = key;
}

void LGObjectAttachment::createAnimatedSprite(const std::string& key)
{
    Ref<LGObject> parent = m_parent.lock();
    createAnimatedSprite_parentSprite(key, parent ? parent->node() : nullptr);
}

void LGObjectAttachment::createNonRepeatingAnimatedSprite_parentSprite_animFinishedBlock(
    const std::string& key, CCNode* parentNode, FinishedBlock block)
{
    // The block may drop the last reference to this attachment while this method still runs.
    Ref<LGObjectAttachment> protect(*this);
    destroySprite();
    // Named first, so a block that runs at once can remove the attachment by name.
    m_attachName = key;
    // Off stage or paused by culling: the animation would never end, so it ends now.
    if (!parentNode || !parentNode->isRunning()) {
        if (block)
            block(*this);
        return;
    }
    CGPoint offset, anchor;
    Ref<LGSprite> sprite = makeSprite(key, &offset, &anchor);
    if (!sprite) {
        if (block)
            block(*this);
        return;
    }
    m_sprite = sprite;
    m_sprite->setAnchorPoint(anchor);
    placeOn(*parentNode);
    m_sprite->setVertexZ(parentNode->vertexZ());
    m_animPlayer = makeRef<LGAnimationPlayer>();
    m_animPlayer->initWithTarget(m_sprite);
    // The player belongs to the attachment and keeps the block, so a strong reference here would
    // form a cycle. If the attachment is gone when the animation ends, the caller's block is not
    // run.
    Weak<LGObjectAttachment> weakSelf(*this);
    m_animPlayer->playOneShotAnimation_didFinishBlock(key, [weakSelf, block](LGAnimationPlayerProtocol&) {
        // The block may remove this attachment: keep it, its sprite and its player
        // until the block returns.
        Ref<LGObjectAttachment> self = weakSelf.lock();
        if (!self)
            return;
        Ref<LGSprite> sprite = self->m_sprite;
        Ref<LGAnimationPlayer> player = self->m_animPlayer;
        if (block)
            block(*self);
    });
}

void LGObjectAttachment::createNonRepeatingAnimatedSprite_animFinishedBlock(const std::string& key, FinishedBlock block)
{
    Ref<LGObject> parent = m_parent.lock();
    createNonRepeatingAnimatedSprite_parentSprite_animFinishedBlock(
        key, parent ? parent->node() : nullptr, std::move(block));
}

// Each member is moved into a local before it is used, so a nested call finds nothing left to
// destroy. Calling it without a sprite is harmless.
void LGObjectAttachment::destroySprite()
{
    if (Ref<LGAnimationPlayer> player = std::move(m_animPlayer))
        player->stopAnimation();
    m_attachName.clear();
    if (Ref<LGSprite> sprite = std::move(m_sprite))
        sprite->removeFromParentAndCleanup(true);
}

void LGObjectAttachment::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (!m_sprite)
        return;
    if (hidden) {
        // Without cleanup the sprite's actions are kept, and `m_sprite` keeps it alive while it
        // has no parent. Its position stays as set, so showing it needs only `addChild`.
        m_sprite->removeFromParentAndCleanup(false);
    } else if (!m_sprite->parent()) {
        Ref<LGObject> parent = m_parent.lock();
        if (parent && parent->node())
            parent->node()->addChild(m_sprite);
    }
}
