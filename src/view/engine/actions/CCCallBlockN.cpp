#include "view/engine/actions/CCCallBlockN.h"

Ref<CCCallBlockN> CCCallBlockN::actionWithBlock(Block block)
{
    Ref<CCCallBlockN> action = makeRef<CCCallBlockN>();
    action->initWithBlock(std::move(block));
    return action;
}

void CCCallBlockN::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallBlockN::execute()
{
    // The closure lives in this action: keep both alive while it runs.
    Ref<CCCallBlockN> protect { *this };
    if (m_block)
        m_block(m_target);
}
