/*
 * Plays cached animations on a sprite through one reused LGAnimate, wrapped in a loop action or a
 * one-shot sequence. initWithTarget must come before playing; playAnimation_repeats finds the
 * animation and runs the fitting action, and stopAnimation drops the LGAnimate together with both
 * wrappers, so that the next play builds them anew.
 */
#include "view/world/anim/LGAnimationPlayer.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/world/anim/LGAnimationCache.h"

LGAnimationPlayer::~LGAnimationPlayer()
{
    // Stops while the target is still held, so that it does not go on running these actions.
    stopAnimation();
    m_target = nullptr;
    setFinishBlock(nullptr);
}

void LGAnimationPlayer::initWithTarget(const Ref<CCNode>& target)
{
    QV_ASSERT(dynamic_cast<CCSprite*>(target.get()), "animation player: the target is not a sprite");
    m_target = target;
}

bool LGAnimationPlayer::animationExists(const std::string& name) const
{
    return LGAnimationCache::sharedCache()->animationForKey(name) != nullptr;
}

void LGAnimationPlayer::playAnimation_repeats(const std::string& name, bool repeats)
{
    QV_ASSERT(m_target, "animation player without a target");
    if (!isCurrentAnimation(name)) {
        Ref<LGAnimation> animation(LGAnimationCache::sharedCache()->animationForKey(name));
        if (!animation) {
            // Downloaded content names the animations: a missing one is skipped, not fatal.
            LLOG_ERROR(LogGroup::LGameWorld, "animation missing for %@", name);
            // Nothing has changed yet, so whatever is playing goes on.
            return;
        }
        // A held loop or sequence wraps this same LGAnimate, so it is given the new animation
        // instead of being replaced.
        if (m_currentAnimation)
            m_currentAnimation->setAnimation(animation);
        else
            m_currentAnimation = LGAnimate::actionWithLGAnimation(animation);
        setCurrentAnimationName(name);
    }

    if (repeats) {
        if (m_repeatAction) {
            // The running loop goes on and plays the new animation from its next cycle.
            m_repeatAction->setInnerAction(m_currentAnimation);
        } else {
            m_repeatAction = CCRepeatForever::actionWithAction(m_currentAnimation);
            m_target->runAction(m_repeatAction);
        }
        m_currentAnimation->setRestoreOriginalFrame(true);
        return;
    }

    if (!m_sequenceAction) {
        m_sequenceAction = oneShotSequence(m_currentAnimation);
    } else {
        // Played again while it still runs: start it over rather than run it twice.
        m_target->stopAction(m_sequenceAction);
    }
    m_target->runAction(m_sequenceAction);
    // LGAnimate reads this flag when it stops: a one-shot leaves its last picture showing, while a
    // loop can put back the frame noted at its start.
    m_currentAnimation->setRestoreOriginalFrame(false);
}

void LGAnimationPlayer::stopAnimation()
{
    if (!m_currentAnimation)
        return;
    if (m_target) {
        if (m_repeatAction)
            m_target->stopAction(m_repeatAction);
        if (m_sequenceAction)
            m_target->stopAction(m_sequenceAction);
    }
    m_repeatAction = nullptr;
    m_sequenceAction = nullptr;
    m_currentAnimation = nullptr;
    // With the name left in place, playing it again would skip the lookup and use the now empty
    // m_currentAnimation.
    clearCurrentAnimationName();
}
