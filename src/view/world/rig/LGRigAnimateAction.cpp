/*
 * Turns the progress fraction of an interval action into a time within the animation, posts the
 * events that fall between the previous update and that time, then poses the target model at the
 * same fraction. The time of the last update is the state carried between updates, and setting an
 * animation returns it to zero.
 */
#include "view/world/rig/LGRigAnimateAction.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "view/world/rig/LGRigModel.h"

Ref<LGRigAnimateAction> LGRigAnimateAction::actionWithLGRigAnimDef(const Ref<LGRigAnimDef>& animation)
{
    Ref<LGRigAnimateAction> action = makeRef<LGRigAnimateAction>();
    action->initWithLGRigAnimDef(animation);
    return action;
}

void LGRigAnimateAction::initWithLGRigAnimDef(const Ref<LGRigAnimDef>& animation)
{
    QV_ASSERT(animation, "Animate: argument Animation must be non-nil");
    initWithDuration(animation->duration());
    m_animation = animation;
    m_lastUpdateTime = 0;
}

void LGRigAnimateAction::setAnimation(const Ref<LGRigAnimDef>& animation)
{
    QV_ASSERT(animation, "Animate: argument Animation must be non-nil");
    m_animation = animation;
    m_lastUpdateTime = 0;
    m_duration = animation->duration();
}

Ref<CCAction> LGRigAnimateAction::copyWithZone() const
{
    return actionWithLGRigAnimDef(m_animation);
}

void LGRigAnimateAction::startWithTarget(CCNode* target)
{
    // update() casts the target with static_cast, so its type has to be established here.
    QV_ASSERT(dynamic_cast<LGRigModel*>(target), "rig animate action: the target is not a rig model");
    CCActionInterval::startWithTarget(target);
}

void LGRigAnimateAction::stop()
{
    CCActionInterval::stop();
}

void LGRigAnimateAction::update(ccTime t)
{
    auto* model = static_cast<LGRigModel*>(m_target);
    if (!model)
        return;
    // Held for the update: an observer of an event may drop the last reference elsewhere.
    Ref<LGRigModel> protect(model);
    // An observer may call setAnimation() while events are posted; this reference keeps the
    // definition alive and the whole update on one animation.
    Ref<LGRigAnimDef> animation = m_animation;
    // With a 2 second animation, t = 0.25 gives 0.5. If the last update was at 1.9 and this one is
    // at 0.1, the event window wraps.
    const float now = t * animation->duration();
    for (const Ref<LGRigAnimEvent>& event : animation->eventsBetweenStartTime_finishTime(m_lastUpdateTime, now)) {
        platform::NotificationCenter::defaultCenter().postNotificationName_object_userInfo(kLGRigAnimEventNotification,
            protect, platform::Value::dictionary({ { "event", platform::Value(Ref<platform::Object>(event)) } }));
    }
    animation->evaluateAtParameterizedTime_toModel(t, *model);
    m_lastUpdateTime = now;
}

Ref<CCFiniteTimeAction> LGRigAnimateAction::reverse() const
{
    QV_ASSERT(false, "rig animations cannot be reversed");
    return nullptr;
}
