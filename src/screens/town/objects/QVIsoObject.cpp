/*
 * Gives town objects their common behaviour: set-up from a sprite, a tile key or a rig, mirroring,
 * selection, and an update that drives the base, then the brain, then the animation player. The
 * arrow hangs from the accessory node and passes taps to the town's current state. Poofs and the
 * separate effect object play a one-shot attachment and tidy up in its finished callback. A
 * process-wide table of object information, read from a bundled JSON file on first request, is
 * shared by all objects until it is reset.
 */
#include "screens/town/objects/QVIsoObject.h"

#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileUtil.h"
#include "platform/ui/Bundle.h"
#include "screens/town/ai/QVAIMovementParams.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/states/QVIsoState.h"
#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCEaseIn.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/rig/LGRigModel.h"

#include <atomic>
#include <cmath>

namespace {

// Null means not loaded yet. The table it points to is owned here and freed by
// resetCachedObjectInfo().
std::atomic<platform::Value*> g_objectInfo { nullptr };

} // namespace

QVIsoObject::QVIsoObject() = default;

QVIsoObject::~QVIsoObject()
{
    // The node tree holds its own reference to the arrow, so dropping the member alone would leave
    // it in place.
    if (m_arrow)
        m_arrow->removeFromParentAndCleanup(true);
}

void QVIsoObject::initWithNode_gridBounds_collisionFlags(
    const Ref<LGSprite>& node, const CGRect& gridBounds, uint32_t flags)
{
    LGObject::initWithNode_gridBounds_collisionFlags(node, gridBounds, flags);
    // UINT32_MAX marks that no drawing tag has been saved; setSelected() relies on it to know
    // whether there is one to restore.
    m_savedDrawingTag = UINT32_MAX;
}

void QVIsoObject::initWithNodeKey_isoWidth_isoHeight(const std::string& key, int32_t width, int32_t height)
{
    initWithNodeKey_gridBounds(key, CGRectMake(0, 0, float(width), float(height)));
}

namespace {

// The texture of the sprites that hold rigs: they draw nothing themselves, but every world
// sprite needs a texture. One transparent pixel, made on first use (main thread).
Ref<CCTexture2D> rigHolderTexture()
{
    static Ref<CCTexture2D> texture = [] {
        const uint8_t pixel[4] = { 0, 0, 0, 0 };
        auto made = makeRef<CCTexture2D>();
        made->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            pixel, kTexturePixelFormat_RGBA8888, 1, 1, CGSizeMake(1, 1));
        return made;
    }();
    return texture;
}

// The size a rig stands in when it has no animation loaded yet.
constexpr float kRigHolderSide = 48;

} // namespace

void QVIsoObject::initWithRigModel(const Ref<LGRigModel>& rigModel)
{
    // The rig hangs under an empty sprite, which stands for it in the world: as wide and
    // high as the rig, its feet on the cell's point.
    auto holder = makeRef<LGSprite>();
    holder->setTexture(rigHolderTexture());
    // In cocos2d setting the texture rectangle also sets the content size, so the real size has to
    // be set afterwards.
    holder->setTextureRect(CGRectZero);
    CGSize size = rigModel ? rigModel->boundingBox().size : CGSizeZero;
    // A missing rig or an empty box falls back to 48 by 48, so the holder never has a zero size.
    if (size.width <= 0 || size.height <= 0)
        size = CGSizeMake(kRigHolderSide, kRigHolderSide);
    holder->setContentSize(size);
    holder->setAnchorPoint(CGPointMake(0.5f, 0.1f));
    if (rigModel) {
        // Matches the holder's anchor of (0.5, 0.1): in a 40 by 100 holder the rig sits at (20,
        // 10), which is the point the holder is placed by.
        rigModel->setPosition(CGPointMake(size.width / 2, size.height * 0.1f));
        holder->addChild(Ref<CCNode>(rigModel));
    }
    initWithNode_gridBounds_collisionFlags(holder, CGRectMake(0, 0, 1, 1), 0);
}

void QVIsoObject::setOrientation(int32_t orientation)
{
    m_orientation = orientation;
    if (LGSprite* sprite = node()) {
        // Taking the magnitude first makes repeated calls harmless: a scale of -0.8 stays -0.8
        // with the mirror bit set and becomes 0.8 without it.
        const float magnitude = std::fabs(sprite->scaleX());
        sprite->setScaleX((orientation & kQVOrientationMirrorBit) ? -magnitude : magnitude);
    }
}

void QVIsoObject::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    if (LGSprite* sprite = node()) {
        if (selected) {
            if (m_savedDrawingTag == UINT32_MAX)
                m_savedDrawingTag = sprite->drawingTag();
            sprite->setDrawingTag(kQVDrawingTagSelected);
        } else if (m_savedDrawingTag != UINT32_MAX) {
            // The tag saved at the first selection is the one every deselection restores.
            sprite->setDrawingTag(m_savedDrawingTag);
        }
    }
    setHighlighted(selected);
    m_selected = selected;
    // The object has not moved; the notice carries its current location and is sent after
    // m_selected changes, so a handler sees the new state.
    notifyObjectDidMoveFromGridLocation(gridLocation());
}

void QVIsoObject::update(float seconds)
{
    LGObject::update(seconds);
    // The brain may take the object out of its world; keep it alive to the end.
    Ref<QVIsoObject> keep(this);
    // The local reference keeps the brain alive even if its own update clears m_brain. The player
    // is read only after the brain has run, so one that the brain swaps in is advanced in the same
    // frame.
    if (Ref<QVAIComponent> brain = m_brain)
        brain->update(seconds);
    if (Ref<LGActionAnimationPlayer> player = m_animPlayer)
        player->update(seconds);
}

void QVIsoObject::cleanup()
{
    LGObject::cleanup();
    // Moved out first, so the member is already empty while the arrow is being removed.
    if (Ref<CCNode> arrow = std::move(m_arrow))
        arrow->removeFromParentAndCleanup(true);
    if (Ref<QVAIComponent> brain = m_brain)
        brain->dispose();
}

bool QVIsoObject::isAvailableAsDelightTarget()
{
    if (!world())
        return false;
    // Just two kinds of model can qualify, buildings and pets. A null model or any other kind
    // fails both casts and answers false.
    Ref<platform::Object> model = getDelightTargetModel();
    if (auto* building = dynamic_cast<QVBuildingModel*>(model.get()))
        return building->isModelAvailableAsDelightTarget();
    if (auto* pet = dynamic_cast<QVPetModel*>(model.get()))
        return pet->isModelAvailableAsDelightTarget();
    return false;
}

Ref<platform::Object> QVIsoObject::getDelightTargetDef()
{
    // Unlike isAvailableAsDelightTarget(), this does not need the object to be in a world.
    Ref<platform::Object> model = getDelightTargetModel();
    if (auto* building = dynamic_cast<QVBuildingModel*>(model.get()))
        return building->delightTargetDef();
    if (auto* pet = dynamic_cast<QVPetModel*>(model.get()))
        return pet->petDef();
    return {};
}

// Arrow

void QVIsoObject::attachArrow()
{
    LGSprite* sprite = node();
    if (!m_arrow) {
        // The object owns the arrow and the arrow owns this block, so a strong reference would
        // keep all of them alive for good.
        Weak<QVIsoObject> self(this);
        m_arrow = QVIsoAccessory::genericBubbleWithImage_withTarget_withSelector_withParentNode(
            "Delight_Arrow",
            [self](platform::Object*) {
                if (Ref<QVIsoObject> object = self.lock())
                    object->arrowClicked();
            },
            sprite);
    }
    // An arrow already shown is left alone. With no accessory node it stays in m_arrow, ready for
    // a later call.
    if (m_arrow->parent() || !accessoryNode())
        return;
    accessoryNode()->addChild_z(m_arrow, 10000);
    // Stops the menu's own actions so that only one bounce runs; the pulse belongs to the sprite
    // inside the item and carries on.
    m_arrow->stopAllActions();
    if (CCArray* children = m_arrow->children(); children && children->count() > 0)
        static_cast<CCNode*>(children->objectAtIndex(0))->setAnchorPoint(CGPointMake(0.5f, 0));
    const float height = sprite ? sprite->boundingBox().size.height : 0;
    const float anchorY = sprite ? sprite->anchorPoint().y : 0;
    // The top of the sprite, measured from its anchor: height 100 with anchor 0.1 gives 90.
    m_arrow->setPosition(CGPointMake(0, height * (1 - anchorY)));
    // Ten points down and ten up, so the one-second loop returns to its start. An ease rate of 1
    // leaves the speed even.
    m_arrow->runAction(CCRepeatForever::actionWithAction(staticRefCast<CCActionInterval>(CCSequence::actionsWithList({
        CCEaseIn::actionWithAction_rate(CCMoveBy::actionWithDuration_position(0.5f, CGPointMake(0, -10)), 1),
        CCEaseIn::actionWithAction_rate(CCMoveBy::actionWithDuration_position(0.5f, CGPointMake(0, 10)), 1),
    }))));
}

void QVIsoObject::hideArrow()
{
    // The local reference keeps the arrow valid until its actions are stopped; the next
    // attachArrow() builds a new one.
    if (Ref<CCNode> arrow = std::move(m_arrow)) {
        arrow->removeFromParentAndCleanup(true);
        arrow->stopAllActions();
    }
}

void QVIsoObject::arrowClicked()
{
    QVTownScreenProtocol* town = QVTownScreenProtocol::current();
    // Without a town or a current state the tap does nothing.
    if (QVIsoState* state = town ? town->currentState() : nullptr)
        state->handleTapOnIsoObject(this);
}

void QVIsoObject::removeAllAccessories()
{
    LGNode* accessories = accessoryNode();
    if (!accessories)
        return;
    // The arrow is taken out without cleanup, which would stop its bounce and pulse, then put back
    // at the same depth once the others are gone.
    if (m_arrow && m_arrow->parent() == accessories) {
        Ref<CCNode> arrow = m_arrow;
        arrow->removeFromParentAndCleanup(false);
        accessories->removeAllChildrenWithCleanup(true);
        accessories->addChild_z(arrow, 10000);
        return;
    }
    accessories->removeAllChildrenWithCleanup(true);
}

// Behaviour hooks

Ref<QVAIMovementParams> QVIsoObject::movementParams()
{
    // Must be overridden; where the assertion does not stop the program, the caller gets null.
    QV_ASSERT(false, "Subclass must implement this method!");
    return {};
}

std::string QVIsoObject::getBehaviorForRandomIdle()
{
    QV_ASSERT(false, "Subclass must implement this method!");
    return {};
}

// Effects

void QVIsoObject::playPoofAnim()
{
    auto point = makeRef<LGAttachPoint>();
    point->initWithName_offset("poofEvil_point", CGPointMake(0.6f, 0.45f));
    attachOneShotAnimation_withAttachPoint_animFinishedBlock(
        "poofEvil_anim", point, [](LGObject& object) { static_cast<QVIsoObject&>(object).poofAnimComplete(); });
}

void QVIsoObject::poofAnimComplete()
{
    // Has to be the name playPoofAnim() attached it under.
    removeAttachmentWithName("poofEvil_anim");
}

// Object-info table

platform::Value QVIsoObject::newCachedInfoWithContentsOfFile(const std::string& path)
{
    platform::Expected<std::string> text = platform::readTextFile(path, platform::kMaxDocumentFileBytes);
    if (!text)
        return {};
    platform::Expected<platform::Value> parsed = platform::parseJSON(*text);
    if (!parsed)
        return {};
    // Keeps only the "tiles" entry. An unreadable file and bad JSON both give an empty value,
    // which is cached like a real table and so not retried before a reset.
    return (*parsed)["tiles"];
}

const platform::Value& QVIsoObject::_cachedObjectInfo()
{
    if (platform::Value* table = g_objectInfo.load())
        return *table;
    auto* made = new platform::Value(
        newCachedInfoWithContentsOfFile(platform::Bundle::pathForResource_ofType("TestBuildings", "json")));
    platform::Value* expected = nullptr;
    // Two threads may race to fill it: the first table stays.
    if (!g_objectInfo.compare_exchange_strong(expected, made)) {
        delete made;
        return *expected;
    }
    return *made;
}

std::vector<std::string> QVIsoObject::availableObjectNames()
{
    const platform::Value& table = _cachedObjectInfo();
    return table.isDictionary() ? table.keys() : std::vector<std::string> {};
}

void QVIsoObject::resetCachedObjectInfo()
{
    // Frees the table, so references from _cachedObjectInfo() must no longer be in use. The next
    // request reads the file again.
    delete g_objectInfo.exchange(nullptr);
}

// Effect object

QVVFXIsoObject::QVVFXIsoObject()
{
    // Set up in the constructor, so the effect object needs no separate init call before it plays.
    initWithNodeKey_gridBounds("tile.png", CGRectMake(0, 0, 1, 1));
}

void QVVFXIsoObject::playAnimation_attachPoint(const std::string& name, const Ref<LGAttachPoint>& attachPoint)
{
    attachOneShotAnimation_withAttachPoint_animFinishedBlock(
        name, attachPoint, [](LGObject& object) { static_cast<QVVFXIsoObject&>(object).animComplete(); });
}

void QVVFXIsoObject::animComplete()
{
    LGSprite* sprite = node();
    if (!sprite)
        return ended();
    // Hidden at once but removed 0.2 seconds later, so the removal runs from the sprite's action
    // and not inside the animation's finished callback.
    sprite->setVisible(false);
    Weak<QVVFXIsoObject> self(this);
    sprite->runAction(CCSequence::actionsWithList({
        CCDelayTime::actionWithDuration(0.2f),
        CCCallBlock::actionWithBlock([self] {
            // The locked reference also keeps the object alive while ended() has the world drop
            // it.
            if (Ref<QVVFXIsoObject> object = self.lock())
                object->ended();
        }),
    }));
}

void QVVFXIsoObject::ended()
{
    if (LGWorld* w = world())
        w->removeObject(*this);
}
