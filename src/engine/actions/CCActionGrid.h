#pragma once

// Grid actions: timed actions that give their target a grid when they start and
// then move the grid's vertices (CCGrid3DAction) or tiles (CCTiledGrid3DAction)
// every frame, always from the undeformed mesh. Also here: the instant actions
// that stop or reuse a grid, and the wrappers that vary an effect's strength.
//
//   node->runAction(CCSequence::actions(waves, CCReuseGrid::actionWithTimes(1), moreWaves, CCStopGrid::action()));

#include "engine/CCGrid3D.h"
#include "engine/CCTiledGrid3D.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"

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

class CCGrid3DAction : public CCGridAction {
public:
    Ref<CCGridBase> grid() override;
    Ref<CCAction> copyWithZone() const override;
    // Without a grid on the target: zeros, and writes do nothing.
    ccVertex3F vertex(ccGridSize pos) const;
    ccVertex3F originalVertex(ccGridSize pos) const;
    void setVertex_vertex(ccGridSize pos, ccVertex3F vertex);

protected:
    bool isGridOfKind(const CCGridBase& grid) const override;
    CCGrid3D* targetGrid() const;
};

class CCTiledGrid3DAction : public CCGridAction {
public:
    Ref<CCGridBase> grid() override;
    Ref<CCAction> copyWithZone() const override;
    // Without a grid on the target: zeros, and writes do nothing.
    ccQuad3 tile(ccGridSize pos) const;
    ccQuad3 originalTile(ccGridSize pos) const;
    void setTile_coords(ccGridSize pos, const ccQuad3& coords);

protected:
    bool isGridOfKind(const CCGridBase& grid) const override;
    CCTiledGrid3D* targetGrid() const;
};

// Shared by the amplitude wrappers: runs the wrapped effect with the wrapper's own
// progress and a strength computed from it.
class CCAmplitudeWrapper : public CCActionInterval {
public:
    void initWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

    float rate() const { return m_rate; }
    void setRate(float rate) { m_rate = rate; }
    CCActionInterval* inner() const { return m_other.get(); }

protected:
    virtual float amplitudeAt(ccTime t) const = 0;
    template <typename Wrapper> Ref<Wrapper> wrapperReverse() const
    {
        Ref<Wrapper> wrapper = makeRef<Wrapper>();
        wrapper->initWithAction_duration(ccReverseAction(*m_other), m_duration);
        return wrapper;
    }
    template <typename Wrapper> Ref<Wrapper> wrapperCopy() const
    {
        Ref<Wrapper> wrapper = makeRef<Wrapper>();
        wrapper->initWithAction_duration(ccCopyAction(*m_other), m_duration);
        return wrapper;
    }

    float m_rate = 1;
    Ref<CCActionInterval> m_other;
};

// Strength rises to full at the middle and falls back to 0.
class CCAccelDeccelAmplitude : public CCAmplitudeWrapper {
public:
    static Ref<CCAccelDeccelAmplitude> actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return wrapperCopy<CCAccelDeccelAmplitude>(); }
    Ref<CCFiniteTimeAction> reverse() const override { return wrapperReverse<CCAccelDeccelAmplitude>(); }

protected:
    float amplitudeAt(ccTime t) const override;
};

// Strength rises from 0 to full.
class CCAccelAmplitude : public CCAmplitudeWrapper {
public:
    static Ref<CCAccelAmplitude> actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return wrapperCopy<CCAccelAmplitude>(); }
    Ref<CCFiniteTimeAction> reverse() const override { return wrapperReverse<CCAccelAmplitude>(); }

protected:
    float amplitudeAt(ccTime t) const override;
};

// Strength falls from full to 0.
class CCDeccelAmplitude : public CCAmplitudeWrapper {
public:
    static Ref<CCDeccelAmplitude> actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return wrapperCopy<CCDeccelAmplitude>(); }
    Ref<CCFiniteTimeAction> reverse() const override { return wrapperReverse<CCDeccelAmplitude>(); }

protected:
    float amplitudeAt(ccTime t) const override;
};

// Switches the target's grid off; the grid stays attached, inactive.
class CCStopGrid : public CCActionInstant {
public:
    static Ref<CCStopGrid> action() { return makeRef<CCStopGrid>(); }
    Ref<CCAction> copyWithZone() const override { return makeRef<CCStopGrid>(); }
    void startWithTarget(CCNode* target) override;
};

// Lets the next grid actions on the target go on from the shape the grid has.
class CCReuseGrid : public CCActionInstant {
public:
    static Ref<CCReuseGrid> actionWithTimes(int32_t times);
    void initWithTimes(int32_t times) { m_times = times; }
    Ref<CCAction> copyWithZone() const override { return actionWithTimes(m_times); }
    void startWithTarget(CCNode* target) override;

private:
    int32_t m_times = 0;
};
