#pragma once

// Shared by the scroll, parallax and weather tests: a director without a view
// (landscape, so a view point (x, y) is the GL point (y, x)), a clean scheduler and
// action manager per case, and frames of the engine's scheduler in virtual time.

#include "engine/DirectorTestSupport.h"

class WorldViewTest : public DirectorTest {
protected:
    static constexpr float kFrame = 1.0f / 60;

    void SetUp() override
    {
        DirectorTest::SetUp();
        makeDirector(false);
    }

    // One frame of the scheduler (actions included). A step scheduled since the last
    // frame only starts its clock in its first frame.
    static void frame(float dt = kFrame) { CCScheduler::sharedScheduler()->tick(dt); }
    static void frames(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }
    // The view point (what a recogniser reports) of a GL point.
    static CGPoint viewPointOf(CGPoint glPoint) { return CCDirector::currentDirector()->convertToUI(glPoint); }
};
