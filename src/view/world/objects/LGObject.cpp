/*
 * Ties a game object's place on the world grid to the nodes drawn for it. Setting either the cell
 * or the world point derives the other from the world, after which updateDisplay moves the nodes,
 * refreshes their depth and marks culling dirty, and the world is told last. The dirty mark is
 * used up by update, which decides drawing and animation from the world's visible frames.
 * Attachments are kept in a list beside the node and get colour, opacity and depth separately. The
 * world may be missing, in which case values derived from it fall back to zero.
 */
#include "view/world/objects/LGObject.h"

#include "platform/ui/KeyValueObserving.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/scene/LGScene.h"

#include <algorithm>

namespace {

// Runs `block` on every child of `node` (not the node itself).
template <typename Block> void forEachDirectChild(CCNode& node, Block&& block)
{
    if (CCArray* children = node.children()) {
        for (uint32_t i = 0; i < children->count(); ++i)
            block(*static_cast<CCNode*>(children->objectAtIndex(i)));
    }
}

// Works on corners: (0, 0) sized 10 by 10 with (5, -5) sized 10 by 10 gives (0, -5) sized 15 by
// 15. An empty rectangle is not skipped, so its origin still stretches the result.
CGRect objectBoundsUnion(const CGRect& a, const CGRect& b)
{
    const float minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    const float maxX = std::max(a.maxX(), b.maxX()), maxY = std::max(a.maxY(), b.maxY());
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

void uniteBoundsBelow(CCNode& node, CGRect& bounds)
{
    forEachDirectChild(node, [&](CCNode& child) {
        bounds = objectBoundsUnion(bounds, child.boundingBox());
        uniteBoundsBelow(child, bounds);
    });
}

} // namespace

LGObject::LGObject() = default;

LGObject::~LGObject()
{
    removeAllAttachments();
}

void LGObject::init()
{
    initWithNode_gridBounds_collisionFlags(nullptr, CGRectZero, 0);
}

void LGObject::initWithNode(const Ref<LGSprite>& node)
{
    initWithNode_gridBounds_collisionFlags(node, CGRectMake(0, 0, 1, 1), 0);
}

void LGObject::initWithNode_gridBounds(const Ref<LGSprite>& node, const CGRect& gridBounds)
{
    initWithNode_gridBounds_collisionFlags(node, gridBounds, 0);
}

void LGObject::initWithNode_gridBounds_collisionFlags(
    const Ref<LGSprite>& node, const CGRect& gridBounds, uint32_t flags)
{
    m_node = node ? node : makeSpriteClassNode();
    m_gridBounds = gridBounds;
    m_collisionFlags = flags;
    m_accessoryNode = LGNode::node();
    m_collisionEnabled = false;
    // Starting dirty makes the first update decide the drawing state even if the object never
    // moves.
    m_visibilityFlags = kLGObjectCullingEnabled | kLGObjectCullingDirty;
}

void LGObject::initWithNodeKey_gridBounds(const std::string& key, const CGRect& gridBounds)
{
    // Sets up a default node first, which stays in use when the key to use turns out empty.
    initWithNode_gridBounds_collisionFlags(nullptr, gridBounds, 0);
    std::string usedKey = key;
    if (!LGSprite::validateNodeKey(key)) {
        usedKey = fallbackNodeKey();
        LLOG_ERROR(LogGroup::LGameWorld,
            "LGObject ERROR: Missing sprite with node key: '%@'; falling back to key: '%@'", key, usedKey);
    }
    if (!usedKey.empty()) {
        m_node = LGSprite::spriteWithNodeKey(usedKey);
        setNodeKey(usedKey);
    }
}

// Place

void LGObject::setGridLocation(CGPoint cell)
{
    // Kept before the change, because the world is told which cell the object left.
    const CGPoint old = m_gridBounds.origin;
    platform::KeyValueObserving::willChangeValueForKey(*this, "gridBounds");
    m_gridBounds.origin = cell;
    platform::KeyValueObserving::didChangeValueForKey(*this, "gridBounds");
    m_worldPosition = m_world ? m_world->worldPointFromGridPoint(cell) : CGPointZero;
    updateDisplay();
    notifyObjectDidMoveFromGridLocation(old);
}

void LGObject::setWorldPosition(CGPoint point)
{
    const CGPoint old = m_gridBounds.origin;
    platform::KeyValueObserving::willChangeValueForKey(*this, "worldPosition");
    m_worldPosition = point;
    platform::KeyValueObserving::didChangeValueForKey(*this, "worldPosition");
    // The point is kept exactly as given; only the cell is derived, and the size of gridBounds
    // stays. If the point maps to the same cell as before, the world is still notified, with equal
    // old and new cells.
    m_gridBounds.origin = m_world ? m_world->gridPointFromWorldPoint(point) : CGPointZero;
    updateDisplay();
    notifyObjectDidMoveFromGridLocation(old);
}

CGPoint LGObject::worldCenterPosition() const
{
    const CGRect& cells = m_gridBounds;
    const CGPoint first = m_world ? m_world->worldPointFromGridPoint(cells.origin) : CGPointZero;
    // The last cell is origin plus size minus 1: a 2 by 3 object at (4, 5) ends at (5, 7), and the
    // centre is the midpoint of the two cells' world points. For a single cell both are the same.
    const CGPoint last = m_world ? m_world->worldPointFromGridPoint(
                             CGPointMake(cells.origin.x + cells.size.width - 1, cells.origin.y + cells.size.height - 1))
                                 : CGPointZero;
    return CGPointMake((first.x + last.x) / 2, (first.y + last.y) / 2);
}

float LGObject::depth() const
{
    const float height = m_world ? m_world->tileSize().height * m_world->dimensions().height : 0;
    // The lower the centre, the larger the depth: 50 rows of tiles 32 high make 1600, and a centre
    // at y 400 gives 1200.
    return height - worldCenterPosition().y;
}

float LGObject::glDepth() const
{
    const float height = m_world ? m_world->tileSize().height * m_world->dimensions().height : 0;
    // Outside a world there is no height to scale by.
    return height > 0 ? depth() / height * 1000 : 0;
}

CGRect LGObject::worldBounds()
{
    if (!m_node || !m_node->parent())
        return CGRectZero;
    CGRect box = m_node->boundingBox();
    const CGRect world = m_world ? m_world->bounds() : CGRectZero;
    // Only the origin is pulled inside the world, the size is untouched: in a world 1000 wide, x
    // -30 becomes 0 and x 1200 becomes 999. Without a world the origin ends at 0.
    box.origin.x = std::max(0.0f, std::min(box.origin.x, world.size.width - 1));
    box.origin.y = std::max(0.0f, std::min(box.origin.y, world.size.height - 1));
    return box;
}

CGRect LGObject::spriteBounds() const
{
    if (!m_node)
        return CGRectZero;
    CGRect bounds = m_node->boundingBox();
    uniteBoundsBelow(*m_node, bounds);
    return bounds;
}

// Display

void LGObject::setNodeKey(const std::string& key)
{
    if (key == m_nodeKey)
        return;
    m_nodeKey = key;
    if (m_node)
        m_node->setNodeKey(key);
    // A key without frame data leaves the previous outline in place.
    if (LGFrameData* data = LGFrameDataCache::sharedCache()->frameDataForKey(key))
        m_outline = Ref<LGShape>(data->outline());
}

LGFrameData* LGObject::currentFrameData() const
{
    return LGFrameDataCache::sharedCache()->frameDataForKey(m_nodeKey);
}

void LGObject::updateDisplay()
{
    if (m_node)
        m_node->setPosition(m_worldPosition);
    if (m_accessoryNode)
        m_accessoryNode->setPosition(m_worldPosition);
    updateVertexZ(glDepth());
    // Visibility is not worked out here, so several moves before the next update cost one check.
    setCullingStateDirty();
}

void LGObject::updateVertexZ(float z)
{
    if (m_node) {
        m_node->setVertexZ(z);
        forEachDirectChild(*m_node, [z](CCNode& child) { child.setVertexZ(z); });
    }
    // Attachment sprites may hang under another node than m_node, so the loop over its children
    // can miss them.
    for (const Ref<LGObjectAttachment>& attachment : m_attachments) {
        if (LGSprite* sprite = attachment->sprite())
            sprite->setVertexZ(z);
    }
}

void LGObject::setColor(ccColor3B color)
{
    if (!m_node)
        return;
    m_node->setColor(color);
    forEachDirectChild(*m_node, [color](CCNode& child) {
        // Colour is set only on children of these two types; others are left as they are. Nothing
        // is stored in the object itself.
        if (auto* sprite = dynamic_cast<LGPolygonSprite*>(&child))
            sprite->setColor(color);
        else if (auto* node = dynamic_cast<LGNode*>(&child))
            node->setColor(color);
    });
    for (const Ref<LGObjectAttachment>& attachment : m_attachments) {
        if (LGSprite* sprite = attachment->sprite())
            sprite->setColor(color);
    }
}

void LGObject::setOpacity(uint8_t opacity)
{
    if (!m_node)
        return;
    // The value replaces each child's own opacity instead of scaling it, so a child that was
    // fainter than the node ends up equal.
    m_node->setOpacity(opacity);
    forEachDirectChild(*m_node, [opacity](CCNode& child) {
        if (auto* sprite = dynamic_cast<LGPolygonSprite*>(&child))
            sprite->setOpacity(opacity);
        else if (auto* node = dynamic_cast<LGNode*>(&child))
            node->setOpacity(opacity);
    });
    for (const Ref<LGObjectAttachment>& attachment : m_attachments) {
        if (LGSprite* sprite = attachment->sprite())
            sprite->setOpacity(opacity);
    }
}

// Collision

void LGObject::setCollisionEnabled(bool enabled)
{
    if (enabled == m_collisionEnabled)
        return;
    // Read through the accessor before the switch changes, and announced under the collisionFlags
    // key, so observers and the world are told of switching as a change of flags.
    const uint32_t old = collisionFlags();
    platform::KeyValueObserving::willChangeValueForKey(*this, "collisionFlags");
    m_collisionEnabled = enabled;
    platform::KeyValueObserving::didChangeValueForKey(*this, "collisionFlags");
    notifyObjectDidChangeCollisionFlags_atGridLocation(old, m_gridBounds.origin);
}

void LGObject::setCollisionFlags(uint32_t flags)
{
    if (flags == m_collisionFlags)
        return;
    const uint32_t old = m_collisionFlags;
    platform::KeyValueObserving::willChangeValueForKey(*this, "collisionFlags");
    m_collisionFlags = flags;
    platform::KeyValueObserving::didChangeValueForKey(*this, "collisionFlags");
    notifyObjectDidChangeCollisionFlags_atGridLocation(old, m_gridBounds.origin);
}

void LGObject::notifyObjectDidMoveFromGridLocation(CGPoint oldLocation)
{
    if (m_world)
        m_world->object_didMoveFromGridLocation(*this, oldLocation);
}

void LGObject::notifyObjectDidChangeCollisionFlags_atGridLocation(uint32_t oldFlags, CGPoint location)
{
    if (m_world)
        m_world->object_didChangeExistingFlags_atGridLocation(*this, oldFlags, location);
}

void LGObject::notifyObjectDidChangeBounds(const CGRect& bounds)
{
    if (m_world)
        m_world->object_didChangeBounds(*this, bounds);
}

// Culling and highlight

void LGObject::setCullingEnabled(bool enabled)
{
    if (enabled)
        m_visibilityFlags |= kLGObjectCullingEnabled;
    else
        m_visibilityFlags &= uint8_t(~kLGObjectCullingEnabled);
}

void LGObject::update(float)
{
    // Both bits must be set, so an object that has not been marked dirty costs almost nothing. A
    // change of the world's visible frames alone has no effect until the dirty bit is set again.
    constexpr uint8_t due = kLGObjectCullingEnabled | kLGObjectCullingDirty;
    if ((m_visibilityFlags & due) != due)
        return;
    updateDrawingStateForVisibleRect(m_world ? m_world->visibleDrawingFrame() : CGRectZero);
    updateAnimationStateForVisibleRect(m_world ? m_world->visibleAnimationsFrame() : CGRectZero);
    m_visibilityFlags &= uint8_t(~kLGObjectCullingDirty);
}

void LGObject::updateDrawingStateForVisibleRect(const CGRect& rect)
{
    if (!m_node)
        return;
    const bool onScreen = CGRectIntersectsRect(worldBounds(), rect);
    // Remembered so that noteDrawingChanged runs only when the culling bits really changed, not on
    // each check.
    const uint32_t culling = m_node->flags() & kLGCullingMask;
    ccNodeSetFlagMask(m_node.get(), kLGCullingMask, onScreen ? kLGCullingMask : kLGCullingEnabled, true);
    // Culled or shown again: what the pool drawing it draws changed.
    if ((m_node->flags() & kLGCullingMask) != culling)
        m_node->noteDrawingChanged();
}

void LGObject::updateAnimationStateForVisibleRect(const CGRect& rect)
{
    if (!m_node)
        return;
    // The paused flag limits the walk through the node tree to the moment the object enters or
    // leaves the frame.
    const bool inside = CGRectIntersectsRect(worldBounds(), rect);
    if (inside && m_nodeAnimationsPaused) {
        updateAnimationsForNode_pause(*m_node, false);
        m_nodeAnimationsPaused = false;
    } else if (!inside && !m_nodeAnimationsPaused) {
        updateAnimationsForNode_pause(*m_node, true);
        m_nodeAnimationsPaused = true;
    }
}

void LGObject::updateAnimationsForNode_pause(CCNode& node, bool pause)
{
    if (pause && node.isRunning())
        node.pauseSchedulerAndActions();
    else if (!pause && !node.isRunning())
        node.resumeSchedulerAndActions();
    forEachDirectChild(node, [pause](CCNode& child) { updateAnimationsForNode_pause(child, pause); });
}

void LGObject::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    // The scene acts while m_highlighted still has the old value. Without a world or scene only
    // the flag changes, with its notice.
    if (LGScene* scene = m_world ? m_world->scene() : nullptr) {
        if (highlighted)
            scene->highlightObject(*this);
        else
            scene->removeHighlightForObject(*this);
    }
    platform::KeyValueObserving::willChangeValueForKey(*this, "highlighted");
    m_highlighted = highlighted;
    platform::KeyValueObserving::didChangeValueForKey(*this, "highlighted");
}

void LGObject::cleanup()
{
    removeAllAttachments();
    // The scene is reached through the world, so this has to run while the object still has its
    // world, or the scene is not told.
    setHighlighted(false);
}

// Attachments

LGAttachPoint* LGObject::attachPointWithName(const std::string& name) const
{
    LGFrameData* data = currentFrameData();
    return data ? data->attachPointWithName(name) : nullptr;
}

Ref<LGObjectAttachment> LGObject::attachAnimation_withAttachPoint_node(
    const std::string& key, const Ref<LGAttachPoint>& attachPoint, CCNode* node)
{
    if (!attachPoint)
        return nullptr;
    Ref<LGObjectAttachment> attachment = LGObjectAttachment::attachmentWithParent_attachPoint(this, attachPoint);
    attachment->createAnimatedSprite_parentSprite(key, node);
    if (m_attachments.empty())
        m_attachments.reserve(3);
    m_attachments.push_back(attachment);
    return attachment;
}

Ref<LGObjectAttachment> LGObject::attachAnimation_withAttachPoint(
    const std::string& key, const Ref<LGAttachPoint>& attachPoint)
{
    return attachAnimation_withAttachPoint_node(key, attachPoint, m_node.get());
}

Ref<LGObjectAttachment> LGObject::attachAnimation_atPoint_node(
    const std::string& key, const std::string& pointName, CCNode* node)
{
    // The name is looked up in this object's own frame data even when the sprite goes under
    // another node.
    LGAttachPoint* point = attachPointWithName(pointName);
    return point ? attachAnimation_withAttachPoint_node(key, Ref<LGAttachPoint>(point), node) : nullptr;
}

Ref<LGObjectAttachment> LGObject::attachAnimation_atPoint(const std::string& key, const std::string& pointName)
{
    return attachAnimation_atPoint_node(key, pointName, m_node.get());
}

Ref<LGObjectAttachment> LGObject::attachOneShotAnimation_withAttachPoint_animFinishedBlock_node(
    const std::string& key, const Ref<LGAttachPoint>& attachPoint, AttachmentFinishedBlock block, CCNode* node)
{
    if (!attachPoint)
        return nullptr;
    Ref<LGObjectAttachment> attachment = LGObjectAttachment::attachmentWithParent_attachPoint(this, attachPoint);
    // Listed first, so a block that runs at once finds it.
    if (m_attachments.empty())
        m_attachments.reserve(3);
    m_attachments.push_back(attachment);
    // The object's list holds the attachment, and the attachment is given the block; a strong
    // reference in it could keep the object alive in a circle.
    Weak<LGObject> weakSelf(*this);
    attachment->createNonRepeatingAnimatedSprite_parentSprite_animFinishedBlock(
        key, node, [weakSelf, block = std::move(block)](LGObjectAttachment&) {
            // Holds the object for the length of the block, which may drop the last other
            // reference to it.
            Ref<LGObject> self = weakSelf.lock();
            if (self && block)
                block(*self);
        });
    // An animation can finish, and its block remove the attachment, before the call above returns;
    // the caller then gets null instead of an attachment already taken down.
    const bool listed = std::find(m_attachments.begin(), m_attachments.end(), attachment) != m_attachments.end();
    return listed ? attachment : nullptr;
}

Ref<LGObjectAttachment> LGObject::attachOneShotAnimation_withAttachPoint_animFinishedBlock(
    const std::string& key, const Ref<LGAttachPoint>& attachPoint, AttachmentFinishedBlock block)
{
    return attachOneShotAnimation_withAttachPoint_animFinishedBlock_node(
        key, attachPoint, std::move(block), m_node.get());
}

void LGObject::removeAttachmentWithName(const std::string& key)
{
    // Finds the first match only; others with the same name stay.
    auto found = std::find_if(m_attachments.begin(), m_attachments.end(),
        [&](const Ref<LGObjectAttachment>& attachment) { return attachment->attachName() == key; });
    if (found == m_attachments.end())
        return;
    // Held until the sprite is down: the caller may be the attachment's own finish block.
    Ref<LGObjectAttachment> attachment = *found;
    m_attachments.erase(found);
    attachment->destroySprite();
}

void LGObject::removeAllAttachments()
{
    // The list is moved out first, so code called while a sprite goes down can change
    // m_attachments without disturbing the loop.
    std::vector<Ref<LGObjectAttachment>> attachments = std::move(m_attachments);
    // A moved-from vector is valid but its content is not specified; this makes it empty for
    // certain.
    m_attachments.clear();
    for (const Ref<LGObjectAttachment>& attachment : attachments)
        attachment->destroySprite();
}

void LGObject::hideAllAttachments()
{
    if (!m_attachmentsVisible)
        return;
    for (const Ref<LGObjectAttachment>& attachment : m_attachments)
        attachment->setHidden(true);
    m_attachmentsVisible = false;
}

void LGObject::showAllAttachments()
{
    if (m_attachmentsVisible)
        return;
    // Shows them all, including one that was hidden on its own before.
    for (const Ref<LGObjectAttachment>& attachment : m_attachments)
        attachment->setHidden(false);
    m_attachmentsVisible = true;
}

// Hit tests

CGPoint LGObject::hitTestScale()
{
    return m_node ? CGPointMake(m_node->scaleX(), m_node->scaleY()) : CGPointMake(1, 1);
}

std::span<const CGPoint> LGObject::hitTestOutline()
{
    LGShape* shape = outline();
    if (!shape || shape->vertexCount() == 0)
        return {};
    // A view into the shape's own points: it must not be kept past a change of the outline, such
    // as setNodeKey makes.
    return { shape->vertices(), shape->vertexCount() };
}

std::string LGObject::description() const
{
    const CGRect& b = m_gridBounds;
    return platform::stringWithFormat("\n<%@: %p>\n     gridBounds: {{%g, %g}, {%g, %g}}\n  worldPosition: {%g, %g}\n  "
                                      "        depth: %.1f (glDepth: %.1f)",
        ccClassName(*this), static_cast<const void*>(this), double(b.origin.x), double(b.origin.y),
        double(b.size.width), double(b.size.height), double(m_worldPosition.x), double(m_worldPosition.y),
        double(depth()), double(glDepth()));
}
