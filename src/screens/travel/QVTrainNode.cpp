/*
 * Moves a train along its row so that its position follows the progress its delegate reports.
 * refreshTrain is the centre: it throws away the running actions and plans again from where the
 * train stands, first a catch-up move to where the train should be, then a steady move to the end.
 * Setting a delegate, a boost and the end of scrolling in the row all lead there. The rig is built
 * on the first refresh that needs it, and this node then serves as its data source, supplying
 * sprites and bone data from one bone map.
 */
#include "screens/travel/QVTrainNode.h"

#include "screens/travel/QVTrainRig.h"

#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCEaseExponentialOut.h"
#include "view/engine/actions/CCEaseOut.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCMoveTo.h"
#include "view/engine/actions/CCRepeat.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/nodes/CCParallaxNode.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRigAnimDef.h"
#include "view/world/rig/LGRigModelLookDef.h"
#include "view/world/rig/LGRigSprites.h"

#include <algorithm>
#include <cmath>

QVTrainNode::QVTrainNode() = default;

// The model was given this node as its data source; cutting the tie keeps a model that outlives
// the node from calling back into it.
QVTrainNode::~QVTrainNode()
{
    if (m_trainModel)
        m_trainModel->setDataSource(nullptr);
}

// Set-up

void QVTrainNode::setTrainNodeDelegate(QVTrainNodeDelegate* delegate)
{
    // Setting the same delegate again changes nothing: its configuration is not read again and the
    // train does not restart.
    if (delegate == m_trainNodeDelegate)
        return;
    m_trainNodeDelegate = delegate;
    m_config = delegate ? delegate->config() : Ref<QVTrainNodeConfig>();
    m_warpSpeed = kWarpSpeed;
    m_boostedSpeed = kBoostedSpeed;
    m_trainSpeed = 0;
    m_movementDirection = 1;
    m_endPos = getMaxPos_direction(true, false);
    m_startPos = getMaxPos_direction(false, false);
    m_facing = 9;
    setPosition(m_startPos);
    refreshTrain();
}

// Setting reversed swaps the two ends: (true, false) and (false, true) give the end x, the other
// two combinations the start x.
CGPoint QVTrainNode::getMaxPos_direction(bool toEnd, bool reversed)
{
    return CGPoint { toEnd == reversed ? kStartX : kEndX, kTrackY };
}

// Linear between the two ends: with a start at 0 and an end at 400, a fraction of 0.25 gives x =
// 100.
CGPoint QVTrainNode::getPercentagePos(double fraction) const
{
    return CGPoint { float(m_startPos.x + fraction * (m_endPos.x - m_startPos.x)), m_endPos.y };
}

// Motion

void QVTrainNode::refreshTrain()
{
    // Keeps the node alive until the call returns, even if stopping the actions drops the last
    // other reference.
    Ref<QVTrainNode> protect { *this };
    stopAllActions();
    if (m_parallaxNode)
        m_parallaxNode->stopAllActions();
    // The rig has to exist before the branches below choose an animation, as setTrainAnimation
    // does nothing without a player.
    buildTrainAvatar();
    const int32_t type = m_config ? m_config->trainType() : QVTrainNodeConfig::None;
    if (type == QVTrainNodeConfig::Idle) {
        setPosition(m_startPos);
        reachedDestination();
        if (m_parallaxNode)
            m_parallaxNode->setPosition(CGPoint { 0, 0 });
    } else if (type == QVTrainNodeConfig::Mission && m_trainNodeDelegate) {
        const double p = m_trainNodeDelegate->currentPercentage();
        const double total = m_config->totalTravelTime();
        // Just the first refresh puts a finished train straight at the end. If the mission
        // finishes later, a refresh takes the other branch and the train drives the rest of the
        // way in view.
        if (p >= 1 && !(m_flags & DidFirstUpdate)) {
            setPosition(m_endPos);
            reachedDestination();
        } else {
            const double remaining = total * (1 - p);
            CGPoint target = getPercentagePos(p);
            const double distance = std::fabs(position().x - target.x);
            double catchUp = distance / (beSpeedy() ? m_boostedSpeed : m_warpSpeed);
            if (remaining < catchUp) {
                // Too little time left to catch up: head for the end, fast from now on.
                m_flags |= WasPausedNearEnd;
                target = m_endPos;
                catchUp = distance / m_boostedSpeed;
            } else {
                // Leads the target by the distance covered during the catch-up; while m_trainSpeed
                // is zero this adds nothing.
                target.x += float(catchUp * m_trainSpeed * m_movementDirection);
            }
            // The time left after catching up. A 100 second trip at 0.9 has 10 seconds remaining;
            // a catch-up of 2 leaves 8 for the steady move. The floor of zero prevents a negative
            // duration.
            const double steady = std::max(remaining - catchUp, 0.0);
            // Asked after WasPausedNearEnd may have been set above, and copied so that train and
            // scenery use the same easing.
            const bool speedy = beSpeedy();
            m_catchUpSeconds = catchUp;
            m_steadySeconds = steady;
            auto eased = [speedy](const Ref<CCActionInterval>& action) -> Ref<CCActionInterval> {
                if (speedy)
                    return CCEaseExponentialOut::actionWithAction(action);
                return CCEaseOut::actionWithAction_rate(action, 1.0f);
            };
            // The node owns the action and the action owns the block, so a strong reference here
            // would keep the train alive through a cycle.
            Weak<QVTrainNode> weakSelf { *this };
            runAction(CCSequence::actions(eased(CCMoveTo::actionWithDuration_position(ccTime(catchUp), target)),
                CCMoveTo::actionWithDuration_position(ccTime(steady), m_endPos),
                CCCallBlock::actionWithBlock([weakSelf] {
                    if (Ref<QVTrainNode> train = weakSelf.lock())
                        train->reachedDestination();
                })));
            if (m_parallaxNode && m_config->trainDef()) {
                const QVTrainDef& def = *m_config->trainDef();
                const float scroll = float(distance) * def.parallaxWarpSpeedMultiplier();
                // The scenery moves left, against the train, with the same catch-up time and
                // easing. It then goes on in one-second steps, rounded up past the steady time:
                // 7.3 seconds give 8 steps. reachedDestination cuts off the surplus.
                m_parallaxNode->runAction(CCSequence::actions(
                    eased(CCMoveBy::actionWithDuration_position(ccTime(catchUp), CGPoint { -scroll, 0 })),
                    CCRepeat::actionWithAction_times(
                        CCMoveBy::actionWithDuration_position(1, CGPoint { -def.parallaxSpeed(), 0 }),
                        uint32_t(std::floor(steady + 1)))));
            }
            setTrainAnimation((m_flags & Boosted) ? "run" : "walk");
        }
    }
    m_flags |= DidFirstUpdate;
}

// The flag is set first because refreshTrain reads it to choose between running and walking.
void QVTrainNode::wasBoosted()
{
    m_flags |= Boosted;
    refreshTrain();
}

void QVTrainNode::reachedDestination()
{
    setTrainAnimation("idle");
    if (m_parallaxNode)
        m_parallaxNode->stopAllActions();
}

// The rig

LGBatchPool& QVTrainNode::batchNode()
{
    if (!m_batchNode) {
        m_batchNode = LGBatchPool::pool();
        m_batchNode->setSortMode(2); // painter's order: bones in their z order
        // The qualified call puts the pool under this node itself. The override below would add
        // the pool to itself, since m_batchNode is already set.
        CCNode::addChild_z_tag(m_batchNode, 0, 0);
    }
    return *m_batchNode;
}

// Sends children into the batch pool instead of directly under this node, so the rig is drawn
// through the pool.
void QVTrainNode::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    batchNode().addChild_z_tag(child, z, tag);
}

// Builds the rig once; later refreshes reuse it. A train of type None gets no rig until a refresh
// finds another type.
void QVTrainNode::buildTrainAvatar()
{
    if (m_trainModel || !m_config || m_config->trainType() == QVTrainNodeConfig::None)
        return;
    QV_ASSERT(m_config->trainDef(), "No train def set for avatar!");
    m_trainModel = QVTrainRig::createRigModel(*m_config->trainDef());
    m_trainModel->setDataSource(this);
    m_trainAnimPlayer = makeRef<LGRigAnimationPlayer>();
    m_trainAnimPlayer->initWithTarget(m_trainModel);
    addChild(m_trainModel);
}

void QVTrainNode::setTrainAnimation(const std::string& name)
{
    if (!m_trainAnimPlayer || !m_config || !m_config->trainDef())
        return;
    // A rig type "engine" with the name "walk" plays "engine_walk_fr".
    const std::string animation = m_config->trainDef()->rigType() + "_" + name + "_fr";
    m_trainAnimationName = animation;
    m_trainAnimPlayer->playAnimation(animation);
    m_trainModel->setScaleX((m_facing & kFacingRight) ? 1.0f : -1.0f);
}

// Built once, from the configuration present at the first call. The train's own look goes in
// front, and emplace keeps the first entry for a bone, so it wins over "fire" and "smoke" where
// they share one.
const std::map<std::string, Ref<LGRigModelGfxDef>>& QVTrainNode::boneMap()
{
    if (m_boneMapBuilt)
        return m_boneMap;
    m_boneMapBuilt = true;
    std::vector<std::string> looks = { "fire", "smoke" };
    if (m_config && m_config->trainDef())
        looks.insert(looks.begin(), m_config->trainDef()->trainType());
    for (const std::string& name : looks)
        if (Ref<LGRigModelLookDef> look = LGRigModelLookDef::definition(name))
            for (const Ref<LGRigModelGfxDef>& gfx : look->computeGfxDefs())
                m_boneMap.emplace(gfx->boneIdentifier(), gfx);
    return m_boneMap;
}

std::vector<Ref<CCNode>> QVTrainNode::rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation)
{
    // White leaves the sprites' own colours untouched. The key info below uses the same bone map
    // and colour, so both describe the same parts.
    return LGRigSpritesForAnim(model, animation, boneMap(), [&model](const LGRigModelGfxDef& gfx) {
        return LGRigMakeSprite(gfx, model, ccColor3B { 255, 255, 255 });
    });
}

void QVTrainNode::rigModel_updateAnimBoneKeyInfo_forAnim(
    LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation)
{
    LGRigFillKeyInfo(model, keyInfo, animation, boneMap(), [](const LGRigModelGfxDef&) {
        return ccColor3B { 255, 255, 255 };
    });
}
