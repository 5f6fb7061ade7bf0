/*
 * Stores the closure by value, so a copied action gets its own std::function, though whatever the
 * closure captured by pointer stays shared. An empty closure does nothing.
 */
#pragma once

// Runs a closure when the action starts.

#include "view/engine/actions/CCActionInstant.h"

#include <functional>

class CCCallBlock : public CCActionInstant {
public:
    using Block = std::function<void()>;

    static Ref<CCCallBlock> actionWithBlock(Block block);
    void initWithBlock(Block block) { m_block = std::move(block); }
    Ref<CCAction> copyWithZone() const override { return actionWithBlock(m_block); }
    void startWithTarget(CCNode* target) override;
    virtual void execute();

private:
    Block m_block;
};
