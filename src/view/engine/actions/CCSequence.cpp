/*
 * Runs two actions back to back on one time line and builds longer lists by nesting pairs. The
 * split worked out at start is the first part's share of the total. Each update picks the part t
 * falls in, rescales t to that part's own 0 to 1, and finishes and starts parts when the choice
 * changes.
 */
#include "view/engine/actions/CCSequence.h"

#include "platform/foundation/Assert.h"

#include <algorithm>

namespace {

// Folds from the left: a, b, c become ((a, b), c). An empty list gives a null result.
template <typename Range> Ref<CCFiniteTimeAction> foldSequence(const Range& list)
{
    Ref<CCFiniteTimeAction> result;
    for (const Ref<CCFiniteTimeAction>& action : list) {
        if (!action)
            break;
        result = result ? Ref<CCFiniteTimeAction>(CCSequence::actionOne_two(result, action)) : action;
    }
    return result;
}

} // namespace

Ref<CCFiniteTimeAction> CCSequence::actionsWithList(std::initializer_list<Ref<CCFiniteTimeAction>> list)
{
    return foldSequence(list);
}

Ref<CCFiniteTimeAction> CCSequence::actionsWithArray(const std::vector<Ref<CCFiniteTimeAction>>& array)
{
    QV_ASSERT(!array.empty() && array.front(), "Sequence: arguments must be non-nil");
    Ref<CCFiniteTimeAction> result = array.front();
    // A null element doesn't end the chain here as it does in the list form; it runs into the
    // assertion in initOne_two.
    for (size_t i = 1; i < array.size(); ++i)
        result = actionOne_two(result, array[i]);
    return result;
}

Ref<CCSequence> CCSequence::actionOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two)
{
    Ref<CCSequence> sequence = makeRef<CCSequence>();
    sequence->initOne_two(one, two);
    return sequence;
}

void CCSequence::initOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two)
{
    QV_ASSERT(one && two, "Sequence: arguments must be non-nil");
    // Has to come before the members are replaced, as it compares with the actions held so far. In
    // a new object both are null, so the check passes.
    QV_ASSERT(one != m_actions[0] && one != m_actions[1] && two != m_actions[0] && two != m_actions[1],
        "Sequence: re-init using the same parameters is not supported");
    initWithDuration(one->duration() + two->duration());
    m_actions[0] = one;
    m_actions[1] = two;
}

Ref<CCAction> CCSequence::copyWithZone() const
{
    // The parts are copied too, so the original and the copy don't share running state.
    return actionOne_two(ccCopyAction(*m_actions[0]), ccCopyAction(*m_actions[1]));
}

void CCSequence::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The divisor is held at kCCActionMinimumDuration or above. Parts of 1 and 3 seconds give a
    // split of 0.25.
    m_split = m_actions[0]->duration() / std::max(m_duration, kCCActionMinimumDuration);
    m_last = -1;
}

void CCSequence::stop()
{
    m_actions[0]->stop();
    m_actions[1]->stop();
    CCActionInterval::stop();
}

void CCSequence::update(ccTime t)
{
    int32_t found;
    ccTime newT;
    if (t >= m_split) {
        found = 1;
        // With a split of 0.25, t = 0.5 becomes 0.25 / 0.75, a third of the way into the second
        // part. A split of 1 leaves that part no time, so it goes straight to its end.
        newT = m_split == 1 ? 1 : (t - m_split) / (1 - m_split);
    } else {
        found = 0;
        newT = m_split != 0 ? t / m_split : 1;
    }

    // The first update already lies beyond the first part: play it through at once.
    if (found == 1 && m_last == -1) {
        m_actions[0]->startWithTarget(m_target);
        m_actions[0]->update(1);
        m_actions[0]->stop();
    }
    // The part being left is finished before the other starts, since an action may read the node's
    // state at its start. After the skip above m_last is still -1, so the first part isn't
    // finished twice.
    if (m_last != found) {
        if (m_last != -1) {
            m_actions[m_last]->update(1);
            m_actions[m_last]->stop();
        }
        m_actions[found]->startWithTarget(m_target);
    }
    m_actions[found]->update(newT);
    m_last = found;
}

Ref<CCFiniteTimeAction> CCSequence::reverse() const
{
    return actionOne_two(m_actions[1]->reverse(), m_actions[0]->reverse());
}
