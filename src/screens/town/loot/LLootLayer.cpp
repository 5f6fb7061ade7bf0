/*
 * Turns dropped items into bouncing sprites in a batch node and later collects them by tap, by
 * timer or all at once. A sprite's tag, written as text, is its item's key in m_loot, and an icon
 * counts as loot only while that entry exists. The collecting paths with animation meet in
 * collectLootForNode_lootItem_autoCollected, which moves the sprite to the HUD, erases the entry
 * and then tells the item it was taken. A tap passes through three delegate steps: the touch is
 * accepted, the nodes under it are stored, and handleTap collects them. initAtVertexZ must run
 * before the first drop.
 */
#include "screens/town/loot/LLootLayer.h"

#include "base/core/LAudioSystem.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/loot/LLootLabel.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCFadeOut.h"
#include "view/engine/actions/CCJumpBy.h"
#include "view/engine/actions/CCMoveTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/particles/CCParticleSystemQuad.h"
#include "view/engine/support/CCArray.h"
#include "view/world/grid/LGLayerCoordinateConverter.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/view/LGDirectorGLView.h"

#include <cmath>

namespace {

constexpr QVUISound kCashSound = 5;

// A fraction in 0..1 from the low 15 bits of the shared random sequence.
float lootRandomFraction()
{
    // The mask gives 0 to 32767, so dividing by 32767 can return both 0 and exactly 1.
    return float((platform::Random::nextInt31() & 0x7FFF) / 32767.0);
}

// The map sorts these keys as text, so "1000" comes before "101"; a walk over m_loot is not a walk
// in drop order once tags reach four digits.
std::string lootKey(int32_t tag)
{
    return std::to_string(tag);
}

} // namespace

LLootLayer::~LLootLayer()
{
    // The recognizer's target and delegate, and the timer's callback, all point at this layer, so
    // both are detached before it goes.
    removeGestureHandler();
    if (m_touchEatTimer)
        m_touchEatTimer->invalidate();
}

LLootLayerExplosionData LLootLayer::defaultData()
{
    LLootLayerExplosionData data;
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    const QVLootAnimGameConstants* loot
        = gameplay.hasValidGameDefinition() ? gameplay->lootAnimGameConstants().get() : nullptr;
    // Without the constants the caller gets the record's own defaults: one jump with no height and
    // no duration, which leaves the icon at the drop point.
    if (!loot) {
        platform::log(platform::LogLevel::Error, LogGroup::Loot, "no loot constants in the gameplay definition");
        return data;
    }
    data.minJumpHeight = loot->minJumpHeight();
    data.maxJumpHeight = loot->maxJumpHeight();
    data.minJumpDistance = loot->minJumpDistance();
    data.maxJumpDistance = loot->maxJumpDistance();
    data.numBounces = loot->numBounces();
    data.bounceDuration = loot->bounceDuration();
    data.speedIncrease = loot->speedIncrease();
    data.friction = loot->friction();
    data.bounciness = loot->bounciness();
    // These three do not come from the definition: no special first jump, odd items thrown to the
    // other side, and the same reach whatever the number of items.
    data.initialJumpHeight = 0;
    data.alternateX = true;
    data.jumpDistanceIncrease = 0;
    return data;
}

void LLootLayer::initAtVertexZ(uint32_t vertexZ)
{
    m_vertexZ = vertexZ;
    m_batchNode = makeRef<LGBatchPool>();
    m_batchNode->initWithCapacity(kBatchCapacity);
    addChild(m_batchNode);
    m_lootIndex = 0;
    m_loot.clear();
    m_tap = makeRef<platform::TapGestureRecognizer>();
    m_tap->addTarget_action(*this, &LLootLayer::handleTap);
    m_tap->setDelegate(this);
}

void LLootLayer::setContentSize(CGSize size)
{
    CCLayer::setContentSize(size);
    // The size may be set before initAtVertexZ has made the batch node.
    if (m_batchNode)
        m_batchNode->setContentSize(size);
}

// ---- dropping

LLootLayer::DropPlan LLootLayer::planDrop(const LLootLayerExplosionData& data, size_t index, size_t count, bool stagger)
{
    DropPlan plan;
    // The division is between whole numbers: 5 items add 2 increases to the largest x travel, not
    // 2.5.
    const float maxX = data.maxJumpDistance.x + data.jumpDistanceIncrease * float(count / 2);
    if (stagger)
        plan.delay = 0.1f * float(index);
    // The three fractions are drawn for x, y and height in this order, even when no jumps follow,
    // so each item uses up the same number of draws from the shared sequence.
    const float r1 = lootRandomFraction();
    const float r2 = lootRandomFraction();
    const float r3 = lootRandomFraction();
    float dx = data.minJumpDistance.x + r1 * (maxX - data.minJumpDistance.x);
    const float dy = data.minJumpDistance.y + r2 * (data.maxJumpDistance.y - data.minJumpDistance.y);
    float height = data.minJumpHeight + r3 * (data.maxJumpHeight - data.minJumpHeight);
    if (index % 2 == 1 && data.alternateX)
        dx = -dx;
    // Guards the divisions below; the plan then holds at most the delay, and the item stays where
    // it was dropped.
    if (data.numBounces < 1)
        return plan;
    // The travel is split evenly before friction shrinks the later steps, so friction below 1
    // shortens the whole way. With dx = 60, 3 bounces and friction 0.5 the steps are 20, 10 and 5,
    // which makes 35 in all.
    float stepX = dx / float(data.numBounces);
    float stepY = dy / float(data.numBounces);
    float duration = data.bounceDuration;
    for (int32_t jump = 0; jump < data.numBounces; ++jump) {
        // The special first jump lasts half the normal time, scaled by its height against the
        // normal one: 0.4 s with heights 60 and 30 gives 0.5 * 0.4 * 60 / 30 = 0.4 s. The test on
        // height avoids a division by zero.
        if (jump == 0 && data.initialJumpHeight > 0 && height > 0)
            plan.jumps.push_back({ 0.5f * duration * data.initialJumpHeight / height, CGPointMake(stepX, stepY),
                data.initialJumpHeight });
        else
            plan.jumps.push_back({ duration, CGPointMake(stepX, stepY), height });
        height *= data.bounciness;
        duration *= data.speedIncrease;
        stepX *= data.friction;
        stepY *= data.friction;
    }
    return plan;
}

void LLootLayer::dropLoot_aroundPoint_withLootExplosionData_stagger(
    const std::vector<Ref<LLootLayerProtocol>>& items, CGPoint point, const LLootLayerExplosionData& data, bool stagger)
{
    if (items.empty())
        return;
    // The items' callbacks below may release the layer, so it is held until the loop and the touch
    // eater are done.
    Ref<LLootLayer> protect(this);
    // One sound for the whole drop, however many items it holds.
    LAudioSystem::sharedSystem()->playUISound(kCashSound);
    for (size_t i = 0; i < items.size(); ++i) {
        LLootLayerProtocol& item = *items[i];
        Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey(item.spriteName());
        sprite->setVertexZ(float(m_vertexZ));
        sprite->setPosition(point);
        // The index gives both the tag and the z order: the first item gets tag 100 at z 0, the
        // next 101 at z 1, so later loot lies on top.
        const int32_t tag = kFirstTag + int32_t(m_lootIndex);
        sprite->setTag(tag);
        m_batchNode->addChild_z_tag(sprite, int32_t(m_lootIndex), tag);
        ++m_lootIndex;
        m_loot[lootKey(tag)] = items[i];
        item.setNodeTag(tag);

        DropPlan plan = planDrop(data, i, items.size(), stagger);
        std::vector<Ref<CCFiniteTimeAction>> actions;
        if (stagger)
            actions.push_back(CCDelayTime::actionWithDuration(plan.delay));
        for (const Jump& jump : plan.jumps)
            actions.push_back(
                CCJumpBy::actionWithDuration_position_height_jumps(jump.duration, jump.offset, jump.height, 1));
        if (!actions.empty())
            sprite->runAction(CCSequence::actionsWithArray(actions));
        // The item must know its tag and its layer before lootItemDropped, which may start a timer
        // that comes back through autoCollectLootItem.
        item.setLootLayer(this);
        item.lootItemDropped();
    }
    refreshTouchEater();
}

// ---- collecting

void LLootLayer::collectLootForNode_lootItem_autoCollected(CCNode& node, LLootLayerProtocol& item, bool autoCollected)
{
    Ref<LLootLayer> protect(this);
    // The sprite is about to leave the batch node and the item its map entry; these references
    // keep both alive to the end of the method.
    Ref<CCNode> sprite(node);
    Ref<LLootLayerProtocol> keep(item);
    item.setAutoCollected(autoCollected);

    const CGPoint where = sprite->position();
    if (Ref<CCNode> label = LLootLabel::fadeUpString(item)) {
        // The spot is searched before the label joins m_risingTexts, so the label cannot collide
        // with itself.
        label->setPosition(clearSpotForRisingText(*label, CGPointMake(where.x, where.y + 10)));
        m_risingTexts.push_back(label);
        label->setVertexZ(float(m_vertexZ));
        addChild_z(label, int32_t(m_lootIndex));
        LLootLabel::startLootLayerAnimation_fadeInDuration_fadeOutDuration_moveUp(*label, 0, 0, 0.5f, 30);
    }
    if (Ref<CCParticleSystemQuad> burst = CCParticleSystemQuad::particleWithFile(kCoinExplosionFile)) {
        burst->setPosition(where);
        burst->setVertexZ(float(m_vertexZ));
        burst->setAutoRemoveOnFinish(true);
        addChild_z(burst, int32_t(m_lootIndex));
    }
    // The icon may still be in mid-bounce. Its jumps must stop here, or they would go on moving it
    // against the flight to the HUD.
    sprite->stopAllActions();
    m_batchNode->removeChild_cleanup(sprite, true);

    platform::View* target = item.viewToUnhide();
    CCNode* hud = QVTownViewController::engineHudLayer();
    QVTownViewController* town = QVTownViewController::townVC();
    LGWorld* world = town && town->isoViewController() ? town->isoViewController()->world() : nullptr;
    // A hidden target, or no HUD layer or world, skips only the flight; the item is still taken
    // below. A null target does not prevent the flight.
    if ((!target || !target->isHidden()) && hud && world) {
        CGPoint start = world->pointInNode_forWorldPoint(hud, where);
        sprite->setPosition(start);
        hud->addChild(sprite);
        const platform::Point fly = item.flyToPoint();
        const CGSize size = sprite->contentSize();
        // flyToPoint counts y down from the top while the HUD layer counts up from the bottom, and
        // half the icon's size is added on both axes. With a HUD height of 320, a point of (10,
        // 20) and a 30 x 30 icon the end is (25, 285).
        const CGPoint end = CGPointMake(fly.x + size.width / 2, hud->contentSize().height - (fly.y + size.height / 2));
        CCNode* flying = sprite.get();
        sprite->runAction(
            CCSequence::actions(CCMoveTo::actionWithDuration_position(0.5f, end), CCFadeOut::actionWithDuration(0.5f),
                CCCallBlock::actionWithBlock([flying] { flying->removeFromParentAndCleanup(true); })));
    }

    // The entry goes before lootItemTaken, so if the grant leads back into collecting, this item
    // is no longer found and is not granted twice.
    m_loot.erase(lootKey(item.nodeTag()));
    item.lootItemTaken();
    // Tags may start again from 100 only when no loot is lying; otherwise a new item would take
    // over the map entry of an older one.
    if (m_loot.empty())
        m_lootIndex = 0;
}

CGPoint LLootLayer::clearSpotForRisingText(CCNode& text, CGPoint at)
{
    // Texts that finished rising have left the layer.
    std::erase_if(m_risingTexts, [this](const Ref<CCNode>& risen) { return risen->parent() != this; });
    constexpr float kGap = 3;
    const CGSize size = text.contentSize();
    const CGPoint anchor = text.anchorPoint();
    // After each move the search starts over from the first text, since the new place may cover
    // one that was already passed. With a height of 20, an anchor of 0.5 and a text in the way
    // whose top is at 115, at.y becomes 115 + 3 + 10 = 128.
    for (bool moved = true; moved;) {
        moved = false;
        // The text's box with the gap kept above and below it.
        const CGRect box = CGRectMake(
            at.x - size.width * anchor.x, at.y - size.height * anchor.y - kGap, size.width, size.height + 2 * kGap);
        for (const Ref<CCNode>& risen : m_risingTexts) {
            const CGRect other = risen->boundingBox();
            if (!CGRectIntersectsRect(box, other))
                continue;
            // Each move is upwards, past the top of the text it met, so the search ends.
            at.y = CGRectGetMaxY(other) + kGap + size.height * anchor.y;
            moved = true;
            break;
        }
    }
    return at;
}

bool LLootLayer::collectLootForNode_autoCollected(CCNode* sprite, bool autoCollected)
{
    if (!sprite)
        return false;
    // A node whose item was already collected has no entry any more, so a repeated tap on it ends
    // here with false.
    auto found = m_loot.find(lootKey(sprite->tag()));
    if (found == m_loot.end())
        return false;
    // Collecting erases the map entry, so the item needs a reference of its own.
    Ref<LLootLayerProtocol> item = found->second;
    collectLootForNode_lootItem_autoCollected(*sprite, *item, autoCollected);
    return true;
}

void LLootLayer::autoCollectLootItem(LLootLayerProtocol& item)
{
    // The item may have been tapped or harvested already by the time its timer or the collect-all
    // loop gets to it; then nothing happens.
    CCNode* sprite = m_batchNode ? m_batchNode->getChildByTag(item.nodeTag()) : nullptr;
    if (!sprite || m_loot.find(lootKey(item.nodeTag())) == m_loot.end())
        return;
    collectLootForNode_lootItem_autoCollected(*sprite, item, true);
}

void LLootLayer::autoCollectAllLootItems()
{
    // Works on a copy, because each collection erases from m_loot and would break a loop over the
    // map itself.
    std::vector<Ref<LLootLayerProtocol>> items;
    for (const auto& [key, item] : m_loot)
        items.push_back(item);
    for (const Ref<LLootLayerProtocol>& item : items)
        autoCollectLootItem(*item);
}

void LLootLayer::harvestAllLootItems()
{
    Ref<LLootLayer> protect(this);
    std::map<std::string, Ref<LLootLayerProtocol>> loot;
    // The map is emptied before any item is told, so a callback that reaches the layer finds none
    // of these items to collect; the local map keeps them alive meanwhile.
    loot.swap(m_loot);
    for (const auto& [key, item] : loot) {
        item->lootItemTaken();
        if (m_batchNode)
            m_batchNode->removeChildByTag_cleanup(item->nodeTag(), true);
    }
}

std::vector<Ref<CCNode>> LLootLayer::nodesForWorldPoint(CGPoint point) const
{
    std::vector<Ref<CCNode>> hits;
    hits.reserve(30);
    CCArray* children = m_batchNode ? m_batchNode->children() : nullptr;
    // The square is centred on the point: for (100, 50) it covers x from 85 to 115 and y from 35
    // to 65.
    const CGRect square = CGRectMake(point.x - kHitSquare / 2, point.y - kHitSquare / 2, kHitSquare, kHitSquare);
    // Counts down from the last child to index 0; the test comes before the decrement takes
    // effect, so a count of 0 runs no step and the unsigned index is not used after wrapping.
    for (uint32_t i = children ? children->count() : 0; i-- > 0;) {
        auto* node = static_cast<CCNode*>(children->objectAtIndex(i));
        if (m_loot.find(lootKey(node->tag())) == m_loot.end())
            continue;
        if (CGRectIntersectsRect(node->boundingBox(), square))
            hits.emplace_back(*node);
    }
    return hits;
}

// ---- touches

void LLootLayer::refreshTouchEater()
{
    // A running timer is replaced, so the half second counts from the latest call. With no loot
    // left no new timer starts, and the timed eating ends at once.
    if (m_touchEatTimer) {
        m_touchEatTimer->invalidate();
        m_touchEatTimer = nullptr;
    }
    if (!m_loot.empty())
        m_touchEatTimer = platform::RunLoop::main().scheduleOnce(kTouchEatSeconds, *this, &LLootLayer::freeTouchEater);
}

void LLootLayer::freeTouchEater()
{
    // isEatingTouches looks at this pointer, so clearing it is what lets the town's taps through
    // again.
    m_touchEatTimer = nullptr;
}

void LLootLayer::onEnter()
{
    CCLayer::onEnter();
    platform::GLSceneView* glView = LGDirectorGLView::sceneView();
    // onExit switches the recognizer off but keeps it, so entering again has to attach it and
    // enable it.
    if (m_tap && glView) {
        glView->addGestureRecognizer(*m_tap);
        m_tap->setEnabled(true);
    }
}

void LLootLayer::onExit()
{
    removeGestureHandler();
    CCLayer::onExit();
}

void LLootLayer::cleanup()
{
    removeGestureHandler();
    // Drops the references to texts that were still rising; otherwise they would live on until the
    // next search or the layer's end.
    m_risingTexts.clear();
    CCLayer::cleanup();
}

void LLootLayer::removeGestureHandler()
{
    // The destructor, onExit and cleanup all come here, so it has to work when the recognizer was
    // never made or is attached to no view.
    if (!m_tap)
        return;
    m_tap->setEnabled(false);
    if (platform::View* view = m_tap->view())
        view->removeGestureRecognizer(*m_tap);
}

CGPoint LLootLayer::layerPointForWindowPoint(platform::Point window)
{
    // The world's window conversion with this layer as the content: through the scene
    // view's turn where the icons are drawn. Without a director nothing lies under a finger.
    if (!CCDirector::currentDirector())
        return CGPointMake(-1e9f, -1e9f);
    return LGLayerCoordinateConverter::converterWithContentLayer(this)->worldPointForWindowPoint(
        CGPointMake(window.x, window.y));
}

bool LLootLayer::isShownWithAncestors() const
{
    // The recognizer sits on the scene view, not on this node, so hiding the layer or a parent
    // does not stop its touches; this walk up the tree does.
    for (const CCNode* node = this; node; node = node->parent())
        if (!node->visible())
            return false;
    return true;
}

bool LLootLayer::gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer&, platform::Touch& touch)
{
    // Only touches that land on loot. The town's own tap hears the same touch first: the
    // touch eater, started now, makes it treat the tap as handled.
    if (!isShownWithAncestors() || nodesForWorldPoint(layerPointForWindowPoint(touch.locationInView(nullptr))).empty())
        return false;
    refreshTouchEater();
    return true;
}

bool LLootLayer::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
    platform::GestureRecognizer&, platform::GestureRecognizer&)
{
    // The town's recognizers may act on the same tap; the touch eater, not this answer, is what
    // tells the town to leave it alone.
    return true;
}

bool LLootLayer::gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer)
{
    // The icons are picked here and handleTap collects exactly these, so one that bounces away
    // before the tap is handled still counts.
    m_tappedNodes = nodesForWorldPoint(layerPointForWindowPoint(recognizer.locationInView(nullptr)));
    return isShownWithAncestors() && !m_tappedNodes.empty();
}

void LLootLayer::handleTap(platform::GestureRecognizer& recognizer)
{

    if (recognizer.state() != platform::GestureRecognizerState::Ended)
        return;
    // The list is taken over before collecting, and the clear leaves the member surely empty,
    // which a move alone does not promise.
    std::vector<Ref<CCNode>> tapped = std::move(m_tappedNodes);
    m_tappedNodes.clear();
    for (const Ref<CCNode>& node : tapped)
        collectLootForNode_autoCollected(node.get(), false);
    refreshTouchEater();
}

bool LLootLayer::collectLootAtPoint(CGPoint point)
{
    // The hits are held by reference, so removing one icon from the batch node does not disturb
    // the rest of the loop.
    std::vector<Ref<CCNode>> tapped = nodesForWorldPoint(point);
    for (const Ref<CCNode>& node : tapped)
        collectLootForNode_autoCollected(node.get(), false);
    if (!tapped.empty())
        refreshTouchEater();
    return !tapped.empty();
}
