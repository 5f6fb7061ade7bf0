/*
 * Makes an object show one behaviour for a given time. The constructors and factories store a time
 * and a behaviour name; activate() then hands the time to the base goal as its duration and the
 * name to the iso object. If the name is the pets' dance, the start and the stop are also
 * announced through QVGameNotifications. A random idle asks the object for a name first and then
 * follows the same path.
 */
#include "screens/town/ai/QVIdleGoal.h"

#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPetModel.h"
#include "screens/town/objects/QVPetIsoObject.h"

#include <cfloat>
#include <cmath>

QVIdleGoal::QVIdleGoal() = default;

QVIdleGoal::QVIdleGoal(float idleTime)
    : m_idleTime(idleTime)
{
    setInterruptable(true);
}

QVIdleGoal::QVIdleGoal(float idleTime, std::string behavior)
    : QVIdleGoal(idleTime)
{
    setBehavior(std::move(behavior));
}

bool QVIdleGoal::isInfiniteIdle() const
{
    // -1 marks an idle without end: -1 + 1 gives 0 and passes, while 0 or 5 seconds give 1 and 6
    // and fail.
    return std::fabs(m_idleTime + 1) < FLT_EPSILON;
}

// Compares names and keeps no flag, so the behaviour must not change between activate() and
// deactivate() if the two dance notices are to pair up.
bool QVIdleGoal::showsPetDance() const
{
    auto* pet = dynamic_cast<QVPetIsoObject*>(isoObject());
    if (!pet || !pet->pet())
        return false;
    std::optional<std::string> dance = QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::Dance);
    return dance && *dance == behavior();
}

void QVIdleGoal::activate()
{
    QVAIGoal::activate();
    setDuration(m_idleTime);
    if (QVIsoObject* object = isoObject())
        object->setBehavior(behavior());
    if (showsPetDance())
        QVGameNotifications::notifyGoalPetStartedDancing(Ref<platform::Object>(petIso()->pet()));
}

void QVIdleGoal::deactivate()
{
    if (showsPetDance())
        QVGameNotifications::notifyGoalPetStoppedDancing(Ref<platform::Object>(petIso()->pet()));
    QVAIGoal::deactivate();
}

Ref<QVIdleGoal> QVIdleGoal::create_behavior(double seconds, QVBehaviorAnimType kind)
{
    auto goal = makeRef<QVIdleGoal>(float(seconds));
    goal->setPetBehavior(kind);
    return goal;
}

Ref<QVIdleGoal> QVIdleGoal::createDanceGoal(double seconds)
{
    return create_behavior(seconds, QVBehaviorAnimType::Dance);
}

Ref<QVIdleGoal> QVIdleGoal::infinitePetIdleGoal()
{
    return create_behavior(-1, QVBehaviorAnimType::IdleHappy);
}

void QVIdleGoal::setPetBehavior(QVBehaviorAnimType kind)
{
    setBehavior(QVPetDefaultDef::behaviorAnim(kind).value_or(std::string()));
}

void QVRandomIdleGoal::activate()
{
    // Has to come before the base activate(), which passes behavior() to the object and tests it
    // for the dance.
    if (QVIsoObject* object = isoObject())
        setBehavior(object->getBehaviorForRandomIdle());
    QVIdleGoal::activate();
}
