#include "engine/actions/CCActionCamera.h"

#include "engine/CCCamera.h"
#include "engine/CCNode.h"
#include "engine/actions/CCReverseTime.h"

void CCActionCamera::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    CCCamera* camera = target->camera();
    camera->centerX_centerY_centerZ(&centerXOrig_, &centerYOrig_, &centerZOrig_);
    camera->eyeX_eyeY_eyeZ(&eyeXOrig_, &eyeYOrig_, &eyeZOrig_);
    camera->upX_upY_upZ(&upXOrig_, &upYOrig_, &upZOrig_);
}

Ref<CCFiniteTimeAction> CCActionCamera::reverse() const
{
    // A copy, not this action: the two may run at the same time and each keeps its own start values.
    return CCReverseTime::actionWithAction(ccCopyAction(*this));
}
