#pragma once

// Shared by the action tests: a clean scheduler and action manager per case,
// frames in virtual time, and small nodes and actions that record what they see.

#include "view/engine/actions/CCActionInterval.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/actions/CCFlipProtocol.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"
#include "view/engine/nodes/CCScheduler.h"

#include <gtest/gtest.h>

#include <vector>

// A node with a colour and opacity, as sprites and colour layers have.
class ColorNode : public CCNode, public CCRGBAProtocol {
public:
    void setColor(ccColor3B color) override { m_color = color; }
    ccColor3B color() const override { return m_color; }
    void setOpacity(uint8_t opacity) override { m_opacity = opacity; }
    uint8_t opacity() const override { return m_opacity; }

private:
    ccColor3B m_color = ccWHITE;
    uint8_t m_opacity = 255;
};

class FlipNode : public CCNode, public CCFlipProtocol {
public:
    void setFlipX(bool flip) override { flipX = flip; }
    void setFlipY(bool flip) override { flipY = flip; }
    bool flipX = false;
    bool flipY = false;
};

// A timed action that records every progress it is given and every stop.
class Recorder : public CCActionInterval {
public:
    static Ref<Recorder> withDuration(ccTime duration)
    {
        Ref<Recorder> recorder = makeRef<Recorder>();
        recorder->initWithDuration(duration);
        return recorder;
    }
    Ref<CCAction> copyWithZone() const override { return withDuration(m_duration); }
    Ref<CCFiniteTimeAction> reverse() const override { return withDuration(m_duration); }
    void update(ccTime t) override { values.push_back(t); }
    void stop() override
    {
        ++stops;
        CCActionInterval::stop();
    }
    float last() const { return values.empty() ? -1.0f : values.back(); }

    std::vector<float> values;
    int stops = 0;
};

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override { purge(); }
    void TearDown() override { purge(); }

    static void purge()
    {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
    }
    // A node that runs its actions (as in the running scene).
    template <typename T = CCNode> static Ref<T> runningNode()
    {
        Ref<T> node = makeRef<T>();
        node->onEnter();
        return node;
    }
    static void tick(ccTime dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            CCScheduler::sharedScheduler()->tick(dt);
    }
    static CCActionManager& manager() { return *CCActionManager::sharedManager(); }
};
