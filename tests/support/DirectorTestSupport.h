#pragma once

// Shared by the director, layer and menu tests: a display-link director on the main
// run loop in virtual time, with a headless GL view of the game's default screen
// (320 x 480 points, landscape, scale 2 unless a test asks otherwise), and a clean
// slate of every engine singleton before and after each test.

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/gl/GL.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCDirectorDisplayLink.h"
#include "view/engine/director/CCRenderingServices.h"
#include "view/engine/director/CCTouch.h"
#include "view/engine/director/CCTouchDispatcher.h"
#include "view/engine/director/CCTouchSet.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

#include <functional>

// A rendering side whose answers the test supplies; registered for the running test.
struct TestRenderingServices : CCRenderingServices {
    std::function<Ref<CCNode>(const std::string&, const std::string&, uint32_t, uint32_t, uint32_t)> atlas;
    std::function<Ref<CCNode>(const std::string&, const std::string&, float)> ttf;
    std::function<Ref<CCNode>(const std::string&)> sprite;
    std::function<void()> purgeAtEnd;

    static TestRenderingServices& install()
    {
        Ref<TestRenderingServices> services = makeRef<TestRenderingServices>();
        platform::Services::set<CCRenderingServices>(services);
        return *services;
    }
    Ref<CCNode> labelAtlas(
        const std::string& text, const std::string& file, uint32_t width, uint32_t height, uint32_t first) override
    {
        return atlas ? atlas(text, file, width, height, first) : Ref<CCNode>();
    }
    Ref<CCNode> labelTTF(const std::string& text, const std::string& font, float size) override
    {
        return ttf ? ttf(text, font, size) : Ref<CCNode>();
    }
    Ref<CCNode> spriteWithFile(const std::string& file) override { return sprite ? sprite(file) : Ref<CCNode>(); }
    void purgeCachesAtEnd() override
    {
        if (purgeAtEnd)
            purgeAtEnd();
    }
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().reset();
        resetEngine();
    }
    void TearDown() override
    {
        if (CCDirector* director = CCDirector::currentDirector())
            director->end();
        CCDirector::setSharedDirector(nullptr);
        resetEngine();
        ES1Renderer::purgeThreadContext();
        platform::RunLoop::main().reset();
        // Animations a test leaves running go, with what their completions hold: a screen's
        // hold on touches would otherwise outlive the test and deafen the next one's buttons.
        // The run loop is emptied again of what letting them go posts.
        platform::Layer::resetAnimations();
        platform::ViewAnimation::reset();
        platform::RunLoop::main().reset();
    }
    static void resetEngine()
    {
        CCTouchDispatcher::purgeSharedDispatcher();
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        platform::Services::remove<CCRenderingServices>();
        g_ccContentScaleFactor = 1;
    }

    // A display-link director; with a view it is landscape at the given scale.
    CCDirectorDisplayLink& makeDirector(bool withView = true, float scale = 2,
        int32_t orientation = kCCDeviceOrientationLandscapeLeft, uint32_t depthFormat = GL_DEPTH_COMPONENT16_OES)
    {
        Ref<CCDirectorDisplayLink> director = makeRef<CCDirectorDisplayLink>();
        CCDirector::setSharedDirector(director);
        director->setDeviceOrientation(orientation);
        director->setProjection(kCCDirectorProjection2D);
        if (withView) {
            auto view
                = EAGLView::makeView(CGRectMake(0, 0, 320, 480), kEAGLColorFormatRGBA8, depthFormat, false, false, 0);
            EXPECT_TRUE(view) << view.error().description();
            director->setOpenGLView(*view);
            director->setContentScaleFactor(scale);
        }
        return *director;
    }

    // Advances virtual time by whole refreshes of the display (1/60 s each).
    void runRefreshes(int refreshes) { platform::RunLoop::main().runFor(refreshes / 60.0 + 1e-6); }

    // A finger on the window at a point of the landscape screen (points, y up).
    static Ref<CCTouch> touchAtGL(CGPoint glPoint)
    {
        CCDirector* director = CCDirector::currentDirector();
        return CCTouch::touchWithLocation_timestamp(director->convertToUI(glPoint), 0);
    }
    static void moveTouchToGL(CCTouch& touch, CGPoint glPoint)
    {
        touch.moveToLocation_timestamp(CCDirector::currentDirector()->convertToUI(glPoint), 0);
    }

    platform::ManualClock clock;
    platform::Clock::ScopedOverride clockOverride { clock };
};
