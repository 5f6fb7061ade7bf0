#pragma once

// The base of the grid actions: timed actions that give their target a grid when
// they start and then move the grid's vertices or tiles every frame, always from the
// undeformed mesh. A grid the target already has is kept when it is to be reused.

#include "view/engine/actions/CCActionInterval.h"
#include "view/engine/effects/CCGridBase.h"

class CCGridAction : public CCActionInterval {
public:
    void initWithSize_duration(ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    // Attaches the grid this action needs, or keeps the node's grid when it is to be reused.
    void startWithTarget(CCNode* target) override;
    // A reverse-time action around this one.
    Ref<CCFiniteTimeAction> reverse() const override;
    // The new grid this action draws through; the subclasses make their kind.
    virtual Ref<CCGridBase> grid();

    ccGridSize gridSize() const { return m_gridSize; }
    void setGridSize(ccGridSize size) { m_gridSize = size; }

protected:
    // Whether a grid the node already has is of this action's kind.
    virtual bool isGridOfKind(const CCGridBase&) const { return false; }

    ccGridSize m_gridSize;
};

// A new action of the given class over a grid of the given size.
template <typename Action> Ref<Action> ccGridActionWithSize(ccGridSize size, ccTime duration)
{
    Ref<Action> action = makeRef<Action>();
    action->initWithSize_duration(size, duration);
    return action;
}
