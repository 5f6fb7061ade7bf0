#pragma once

// Two actions played one after the other; longer scripts are chains of pairs,
// so each level only decides between its two halves. Every part is told
// `update(1)` before it is stopped, so it ends exactly at its end state even
// when a frame skips past its end.

#include "view/engine/actions/CCActionInterval.h"

#include <initializer_list>
#include <vector>

class CCSequence : public CCActionInterval {
public:
    // Creation. A list of one action is that action; a list starting with none is none.
    // The list ends at its first none: CCSequence::actions(move, callback, nullptr).
    template <typename... Actions> static Ref<CCFiniteTimeAction> actions(const Actions&... list)
    {
        return actionsWithList({ Ref<CCFiniteTimeAction>(list)... });
    }
    static Ref<CCFiniteTimeAction> actionsWithList(std::initializer_list<Ref<CCFiniteTimeAction>> list);
    static Ref<CCFiniteTimeAction> actionsWithArray(const std::vector<Ref<CCFiniteTimeAction>>& array);
    static Ref<CCSequence> actionOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two);
    void initOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two);
    Ref<CCAction> copyWithZone() const override;

    // Running
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    // (reverse of the second, reverse of the first)
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    Ref<CCFiniteTimeAction> m_actions[2];
    float m_split = 0; // the first part's share of the duration
    int32_t m_last = -1; // the part that ran last; -1 for none
};
