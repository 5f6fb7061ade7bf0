/*
 * Resolves an animation name to its definition, reloads the model's rig when the name changes, and
 * runs one shared animate action inside either a repeat action or a one-shot sequence. Switching
 * between the two modes stops one wrapper before the other runs, so both don't drive the model at
 * once. The model must be set with initWithTarget() before anything is played.
 */
#include "view/world/rig/LGRigAnimationPlayer.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/actions/CCRepeatForever.h"

namespace {
}

LGRigAnimationPlayer::~LGRigAnimationPlayer()
{
    // Must come before the model is released, because stopping the repeat action goes through it.
    stopAnimation();
    // A one-shot still running on the model calls back through a weak reference, so
    // it cannot reach this player any more.
    m_sequenceAction = nullptr;
    m_rigModel = nullptr;
    setFinishBlock(nullptr);
}

void LGRigAnimationPlayer::initWithTarget(const Ref<CCNode>& target)
{
    Ref<LGRigModel> model = dynamicRefCast<LGRigModel>(target);
    QV_ASSERT(model, "rig animation player: the target is not a rig model");
    m_rigModel = std::move(model);
}

bool LGRigAnimationPlayer::animationExists(const std::string& name) const
{
    return LGameDefinition::findDefinition(name, LGRigAnimDef::staticDefinitionType()) != nullptr;
}

void LGRigAnimationPlayer::playAnimation_repeats(const std::string& name, bool repeats)
{
    QV_ASSERT(m_rigModel, "rig animation player without a model");
    if (!isCurrentAnimation(name)) {
        Ref<LGRigAnimDef> animation = LGRigAnimDef::definition(name);
        // Checked before any state changes, so a missing name leaves the current animation
        // playing.
        if (!animation) {
            // Downloaded content names the animations: a missing one is skipped, not fatal.
            LLOG_ERROR(LogGroup::Rig, "animation missing for %@", name);
            return;
        }
        m_rigModel->loadRigForAnim(animation);
        // Reusing the action object lets a repeat that is already running carry on with the new
        // animation.
        if (m_currentAnimation)
            m_currentAnimation->setAnimation(animation);
        else
            m_currentAnimation = LGRigAnimateAction::actionWithLGRigAnimDef(animation);
        setCurrentAnimationName(name);
    }

    if (repeats) {
        bool created = false;
        if (m_repeatAction) {
            m_repeatAction->setInnerAction(m_currentAnimation);
        } else {
            m_repeatAction = CCRepeatForever::actionWithAction(m_currentAnimation);
            created = true;
        }
        // A one-shot was started last, so any existing repeat was stopped then and has to be run
        // again. Without one, an older repeat is left running and only a new one is started.
        if (m_sequenceAction) {
            m_rigModel->stopAction(m_sequenceAction);
            m_sequenceAction = nullptr;
            m_rigModel->runAction(m_repeatAction);
        } else if (created) {
            m_rigModel->runAction(m_repeatAction);
        }
        return;
    }

    // The repeat is stopped but kept, so a later looping request can reuse it.
    if (m_repeatAction)
        m_rigModel->stopAction(m_repeatAction);
    if (m_sequenceAction)
        m_rigModel->stopAction(m_sequenceAction);
    m_sequenceAction = oneShotSequence(m_currentAnimation);
    m_rigModel->runAction(m_sequenceAction);
}

void LGRigAnimationPlayer::stopAnimation()
{
    if (!m_currentAnimation)
        return;
    if (m_repeatAction && m_rigModel)
        m_rigModel->stopAction(m_repeatAction);
    m_repeatAction = nullptr;
    m_currentAnimation = nullptr;
    // Without this, playing the same name again would skip the load and wrap a null action.
    clearCurrentAnimationName();
}
