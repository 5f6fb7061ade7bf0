#include "view/engine/actions/CCActionCamera.h"

#include "view/engine/actions/CCReverseTime.h"
#include "view/engine/nodes/CCCamera.h"
#include "view/engine/nodes/CCNode.h"

void CCActionCamera::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    CCCamera* camera = target->camera();
    camera->centerX_centerY_centerZ(&m_centerXOrig, &m_centerYOrig, &m_centerZOrig);
    camera->eyeX_eyeY_eyeZ(&m_eyeXOrig, &m_eyeYOrig, &m_eyeZOrig);
    camera->upX_upY_upZ(&m_upXOrig, &m_upYOrig, &m_upZOrig);
}

Ref<CCFiniteTimeAction> CCActionCamera::reverse() const
{
    // A copy, not this action: the two may run at the same time and each keeps its own start values.
    return CCReverseTime::actionWithAction(ccCopyAction(*this));
}
