/*
 * Keeps the closure in the action, with execute as a virtual hook.
 */
#pragma once

// Runs a closure when the action starts.

#include "engine/actions/CCActionInstant.h"

#include <functional>

class CCCallBlock : public CCActionInstant {
public:
    using Block = std::function<void()>;

    static Ref<CCCallBlock> actionWithBlock(Block block);
    void initWithBlock(Block block) { block_ = std::move(block); }
    // Copies the closure; whatever it captured by reference or pointer stays shared.
    Ref<CCAction> copyWithZone() const override { return actionWithBlock(block_); }
    void startWithTarget(CCNode* target) override;
    virtual void execute();

private:
    Block block_;
};
