/*
 * Plays two actions one after the other as a single timed action; longer lists become nested
 * pairs. The combined progress is split in proportion to the parts' durations, and update starts,
 * finishes and stops each part as progress reaches it.
 */
#include "engine/actions/CCSequence.h"

#include "platform/foundation/Assert.h"

#include <algorithm>

namespace {

// Nests to the left, so a, b, c becomes ((a, b), c). The first null ends the list, a single action
// is returned unwrapped, and an empty list gives null.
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
    // Unlike the list form, a null entry here doesn't end the array but fails the assertion in
    // initOne_two.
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
    QV_ASSERT(one != actions_[0] && one != actions_[1] && two != actions_[0] && two != actions_[1],
        "Sequence: re-init using the same parameters is not supported");
    initWithDuration(one->duration() + two->duration());
    actions_[0] = one;
    actions_[1] = two;
}

Ref<CCAction> CCSequence::copyWithZone() const
{
    return actionOne_two(ccCopyAction(*actions_[0]), ccCopyAction(*actions_[1]));
}

void CCSequence::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The share of the first part: durations 1 and 3 give 0.25. The minimum avoids dividing by
    // zero when both are instant.
    split_ = actions_[0]->duration() / std::max(duration_, kCCActionMinimumDuration);
    // Means that no part has been started yet.
    last_ = -1;
}

void CCSequence::stop()
{
    actions_[0]->stop();
    actions_[1]->stop();
    CCActionInterval::stop();
}

void CCSequence::update(ccTime t)
{
    int32_t found;
    ccTime newT;
    if (t >= split_) {
        found = 1;
        // With split_ at 0.25, t = 0.625 is halfway through the second part. A split of 1 leaves
        // it no share, so it gets its end state directly.
        newT = split_ == 1 ? 1 : (t - split_) / (1 - split_);
    } else {
        found = 0;
        newT = split_ != 0 ? t / split_ : 1;
    }

    // The first update already lies beyond the first part: play it through at once.
    if (found == 1 && last_ == -1) {
        // This also covers an instant first part, whose split_ is 0.
        actions_[0]->startWithTarget(target_);
        actions_[0]->update(1);
        actions_[0]->stop();
    }
    if (last_ != found) {
        if (last_ != -1) {
            // The outgoing part is completed before the other starts, so that the next one reads
            // the finished state of the target.
            actions_[last_]->update(1);
            actions_[last_]->stop();
        }
        actions_[found]->startWithTarget(target_);
    }
    actions_[found]->update(newT);
    last_ = found;
}

Ref<CCFiniteTimeAction> CCSequence::reverse() const
{
    // The parts swap places as well as being reversed. One without a reverse yields null and fails
    // the assertion.
    return actionOne_two(actions_[1]->reverse(), actions_[0]->reverse());
}
