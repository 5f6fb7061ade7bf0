/*
 * Ties a world's life, its scene's layout and the current UI state to one screen. Loading fits the
 * world's scene to the view; rotation resizes the scene by one of two paths, depending on whether
 * the platform turns the GL view. State changes run exit hook, assignment, enter hook in that
 * order.
 */
#include "view/world/director/LGViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"

LGViewController::LGViewController(std::string nibName)
    : LGEngineViewController(std::move(nibName))
{
}

LGViewController::~LGViewController()
{
    if (m_world) {
        m_world->stopSimulation();
        m_world = nullptr;
    }
    // The world is already gone and the member already cleared, so an exit hook run from here
    // finds neither through this controller; the local reference keeps the state alive until the
    // hook returns.
    if (Ref<LGUIState> state = m_currentState) {
        m_currentState = nullptr;
        state->onExitState();
    }
}

void LGViewController::loadScene()
{
    if (m_world && m_world->scene()) {
        LGScene& scene = *m_world->scene();
        const CGRect bounds = view()->bounds();
        scene.setViewFrame(bounds);
        scene.setContentSize(bounds.size);
        scene.setAnchorPoint(CGPointZero);
        scene.setPosition(CGPointZero);
        setScene(Ref<CCScene>(&scene));
    }
    LGEngineViewController::loadScene();
}

void LGViewController::layOutSceneForRect(const CGRect& rect)
{
    if (auto* scene = dynamic_cast<LGScene*>(this->scene())) {
        scene->setContentSize(rect.size);
        scene->setViewFrame(rect);
    }
}

bool LGViewController::shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation orientation) const
{
    if (LGDirector::supportsUIKitOpenGLAutoRotation())
        return platform::Device::isLandscape(orientation);
    // The GL view does not turn with the platform: the director turns the drawing, and the
    // scene takes the screen's size as the orientation holds it.
    const int32_t value = int32_t(orientation);
    const CGRect screen = platform::Screen::mainScreen().bounds();
    CGRect rect = CGRectMake(0, 0, screen.size.width, screen.size.height);
    // Values 3 and 4 swap the sides, so a 320 x 480 screen gives a 480 x 320 scene; other values
    // keep the screen's own sides and leave the director alone.
    if (value == 3 || value == 4) {
        if (auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector()))
            director->setDeviceOrientation(value);
        rect = CGRectMake(0, 0, screen.size.height, screen.size.width);
    }
    // Asking the question also resizes the scene, which is why this const method casts its
    // constness away.
    const_cast<LGViewController*>(this)->layOutSceneForRect(rect);
    return false;
}

void LGViewController::willRotateToInterfaceOrientation_duration(platform::DeviceOrientation orientation, double)
{
    if (!LGDirector::supportsUIKitOpenGLAutoRotation())
        return;
    const bool tablet = platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    CGRect rect = CGRectNull;
    switch (int32_t(orientation)) {
    case 1:
    case 2:
        rect = tablet ? CGRectMake(0, 0, 768, 1024) : CGRectMake(0, 0, 320, 480);
        break;
    case 3:
    case 4:
        rect = tablet ? CGRectMake(0, 0, 1024, 768) : CGRectMake(0, 0, 480, 320);
        break;
    default:
        break;
    }
    setViewFrame(rect);
    layOutSceneForRect(rect);
    if (CCDirector* director = CCDirector::currentDirector(); director && director->openGLView())
        (void)director->openGLView()->setFrame(rect);
}

void LGViewController::setCurrentState(const Ref<LGUIState>& state)
{
    if (Ref<LGUIState> old = m_currentState) {
        old->onExitState();
        // The old state may be the one whose event is being handled.
        platform::RunLoop::releaseLater(old);
    }
    // Assigned between the hooks: currentState() still gives the old state during exit and already
    // gives the new one during enter. A null state just leaves none current.
    m_currentState = state;
    if (state)
        state->onEnterState();
}
