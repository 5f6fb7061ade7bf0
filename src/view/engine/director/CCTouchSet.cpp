/*
 * Keeps touches unique by comparing the addresses of the held objects, searching the vector
 * linearly; the list constructor inserts through addTouch, so the same check applies there.
 */
#include "view/engine/director/CCTouchSet.h"

#include "platform/foundation/Assert.h"

#include <algorithm>

CCTouchSet::CCTouchSet(std::initializer_list<Ref<CCTouch>> touches)
{
    // A list of A, B, A ends as A, B.
    for (const Ref<CCTouch>& touch : touches)
        addTouch(touch);
}

void CCTouchSet::addTouch(const Ref<CCTouch>& touch)
{
    QV_ASSERT(touch, "a touch set holds touches, not none");
    if (!containsTouch(*touch))
        m_touches.push_back(touch);
}

void CCTouchSet::removeTouch(const CCTouch& touch)
{
    std::erase_if(m_touches, [&](const Ref<CCTouch>& held) { return held.get() == &touch; });
}

bool CCTouchSet::containsTouch(const CCTouch& touch) const
{
    return std::any_of(
        m_touches.begin(), m_touches.end(), [&](const Ref<CCTouch>& held) { return held.get() == &touch; });
}
