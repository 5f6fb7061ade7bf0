#pragma once

// Runs a closure with the action's target node when the action starts.

#include "view/engine/actions/CCActionInstant.h"

#include <functional>

class CCCallBlockN : public CCActionInstant {
public:
    using Block = std::function<void(CCNode*)>;

    static Ref<CCCallBlockN> actionWithBlock(Block block);
    void initWithBlock(Block block) { m_block = std::move(block); }
    Ref<CCAction> copyWithZone() const override { return actionWithBlock(m_block); }
    void startWithTarget(CCNode* target) override;
    virtual void execute();

private:
    Block m_block;
};
