#pragma once

// Two actions played together. The shorter one is padded with a delay, so the
// spawn lasts as long as the longer one and the shorter one rests at its end.

#include "view/engine/actions/CCActionInterval.h"

#include <initializer_list>
#include <vector>

class CCSpawn : public CCActionInterval {
public:
    // Creation; lists fold into pairs as sequences do.
    template <typename... Actions> static Ref<CCFiniteTimeAction> actions(const Actions&... list)
    {
        return actionsWithList({ Ref<CCFiniteTimeAction>(list)... });
    }
    static Ref<CCFiniteTimeAction> actionsWithList(std::initializer_list<Ref<CCFiniteTimeAction>> list);
    static Ref<CCFiniteTimeAction> actionsWithArray(const std::vector<Ref<CCFiniteTimeAction>>& array);
    static Ref<CCSpawn> actionOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two);
    void initOne_two(const Ref<CCFiniteTimeAction>& one, const Ref<CCFiniteTimeAction>& two);
    Ref<CCAction> copyWithZone() const override;

    // Running
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    Ref<CCFiniteTimeAction> m_one;
    Ref<CCFiniteTimeAction> m_two;
};
