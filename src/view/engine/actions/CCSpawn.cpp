/*
 * Runs two actions at the same time and builds longer lists by nesting pairs. The shorter action
 * gets a delay appended so that both last equally long, and one t can then be passed unchanged to
 * both. Start, stop and update each go to the first child and then to the second.
 */
#include "view/engine/actions/CCSpawn.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCSequence.h"

#include <algorithm>

Ref<CCFiniteTimeAction> CCSpawn::actionsWithList(std::initializer_list<Ref<CCFiniteTimeAction>> list)
{
    Ref<CCFiniteTimeAction> result;
    // Ends at the first null, so a null in front gives a null result.
    for (const Ref<CCFiniteTimeAction>& action : list) {
        if (!action)
            break;
        result = result ? Ref<CCFiniteTimeAction>(actionOne_two(result, action)) : action;
    }
    return result;
}

Ref<CCFiniteTimeAction> CCSpawn::actionsWithArray(const std::vector<Ref<CCFiniteTimeAction>>& array)
{
    QV_ASSERT(!array.empty() && array.front(), "Spawn: arguments must be non-nil");
    Ref<CCFiniteTimeAction> result = array.front();
    for (size_t i = 1; i < array.size(); ++i)
        result = actionOne_two(result, array[i]);
    return result;
}

Ref<CCSpawn> CCSpawn::actionOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two)
{
    Ref<CCSpawn> spawn = makeRef<CCSpawn>();
    spawn->initOne_two(one, two);
    return spawn;
}

void CCSpawn::initOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two)
{
    QV_ASSERT(one && two, "Spawn: arguments must be non-nil");
    // Compares with the children held so far, so it has to come before they are replaced.
    QV_ASSERT(one != m_one && one != m_two && two != m_one && two != m_two,
        "Spawn: reinit using same parameters is not supported");
    ccTime d1 = one->duration();
    ccTime d2 = two->duration();
    initWithDuration(std::max(d1, d2));
    m_one = one;
    m_two = two;
    // With 2 and 5 seconds, the first child becomes a sequence of itself and a 3 second delay, and
    // reaches its end at t = 0.4. Equal durations need no delay.
    if (d1 > d2)
        m_two = CCSequence::actionOne_two(two, CCDelayTime::actionWithDuration(d1 - d2));
    else if (d1 < d2)
        m_one = CCSequence::actionOne_two(one, CCDelayTime::actionWithDuration(d2 - d1));
}

Ref<CCAction> CCSpawn::copyWithZone() const
{
    // The children are copied together with any delay they were given.
    return actionOne_two(ccCopyAction(*m_one), ccCopyAction(*m_two));
}

void CCSpawn::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_one->startWithTarget(m_target);
    m_two->startWithTarget(m_target);
}

void CCSpawn::stop()
{
    m_one->stop();
    m_two->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(ccTime t)
{
    m_one->update(t);
    m_two->update(t);
}

Ref<CCFiniteTimeAction> CCSpawn::reverse() const
{
    // Reversing a padded child puts its delay in front, so the shorter action waits first and then
    // runs back. In the 2 and 5 second case it sets off after 3 seconds, which mirrors the forward
    // run.
    return actionOne_two(m_one->reverse(), m_two->reverse());
}
