#include "view/engine/actions/CCCallBlock.h"

Ref<CCCallBlock> CCCallBlock::actionWithBlock(Block block)
{
    Ref<CCCallBlock> action = makeRef<CCCallBlock>();
    action->initWithBlock(std::move(block));
    return action;
}

void CCCallBlock::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallBlock::execute()
{
    // The closure lives in this action: keep both alive while it runs.
    Ref<CCCallBlock> protect { *this };
    if (m_block)
        m_block();
}
