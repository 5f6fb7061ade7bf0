/*
 * Turns taps on the GL view into activations of menu items. Entering the stage attaches a tap
 * recogniser, which first asks the menu whether a touch lands on an item and later reports the
 * finished tap to handleTap. Both steps end in itemForTouchPoint, so the filter and the action use
 * the same hit test. Leaving the stage, cleanup and destruction all detach the recogniser, and
 * m_tap tells whether one is attached. A separate helper at the end makes sprites from a sprite
 * frame or an image asset.
 */
#include "view/widgets/QVTapMenu.h"

#include "base/core/LAudioSystem.h"
#include "base/network/resources/UIImageResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/sprites/CCSpriteFrame.h"
#include "view/engine/support/CCArray.h"
#include "view/world/view/LGDirectorGLView.h"

namespace {

// A touch where the engine's own touches land (ready for convertToGL).
CGPoint tapMenuEngineLocation(const platform::Touch& touch)
{
    // The engine's view host maps the point from scene view to engine coordinates. Without an iOS
    // director or a host, the scene view's point is used unconverted.
    platform::GLSceneView* view = LGDirectorGLView::sceneView();
    platform::Point p = touch.locationInView(view);
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    if (EAGLViewHost* host = director ? director->viewHost() : nullptr)
        return host->scene().engineLocation(host->sceneView(), p);
    return ccp(p.x, p.y);
}

} // namespace

QVTapMenu::~QVTapMenu()
{
    setSelectedItem(nullptr);
    // The recogniser has this menu as its target and delegate, so it must be detached before the
    // menu is gone.
    removeGestureHandler();
}

Ref<QVTapMenu> QVTapMenu::menuWithItems(std::vector<Ref<CCMenuItem>> items)
{
    Ref<QVTapMenu> menu = makeRef<QVTapMenu>();
    menu->initWithItems_vaList(std::move(items));
    return menu;
}

void QVTapMenu::initWithItems_vaList(std::vector<Ref<CCMenuItem>> items)
{
    initWithItems(std::move(items));
    // Comes after the base initialisation so that this setting is the one that stays.
    setIsTouchEnabled(false);
    m_clickSound = kDefaultClickSound;
}

void QVTapMenu::onEnter()
{
    addGestureHandler();
    CCMenu::onEnter();
}

void QVTapMenu::onExit()
{
    removeGestureHandler();
    CCMenu::onExit();
}

void QVTapMenu::cleanup()
{
    removeGestureHandler();
    CCMenu::cleanup();
}

void QVTapMenu::addGestureHandler()
{
    // A second call while attached does nothing, so one tap is not handled twice. When there is no
    // GL view m_tap stays null, and the next onEnter tries again.
    if (m_tap)
        return;
    platform::GLSceneView* glView = LGDirectorGLView::sceneView();
    if (!glView) {
        platform::log(platform::LogLevel::Debug, LogGroup::UI, "tap menu: no GL view to take taps from");
        return;
    }
    m_tap = makeRef<platform::TapGestureRecognizer>();
    m_tap->addTarget_action(*this, &QVTapMenu::handleTap);
    m_tap->setDelegate(this);
    glView->addGestureRecognizer(*m_tap);
}

void QVTapMenu::removeGestureHandler()
{
    if (!m_tap)
        return;
    // The local reference keeps the recogniser alive until it is off its view, while m_tap is
    // given up first. That lets onExit, cleanup and the destructor each call this in turn.
    Ref<platform::TapGestureRecognizer> tap = std::move(m_tap);
    tap->setEnabled(false);
    tap->setDelegate(nullptr);
    tap->removeTarget(*this);
    if (platform::View* view = tap->view())
        view->removeGestureRecognizer(*tap);
}

bool QVTapMenu::isShownWithAncestors() const
{
    // A node's own flag says nothing about its parents, so one hidden ancestor is enough to make
    // the menu refuse touches.
    for (const CCNode* node = this; node; node = node->parent()) {
        if (!node->visible())
            return false;
    }
    return true;
}

bool QVTapMenu::gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer&, platform::Touch& touch)
{
    return isShownWithAncestors() && itemForTouch(touch);
}

void QVTapMenu::handleTap(platform::GestureRecognizer& recognizer)
{
    // Only the Recognized and Failed states lead to an action; other states are ignored.
    CGPoint point = LGDirectorGLView::locationOf(recognizer);
    if (recognizer.state() == platform::GestureRecognizerState::Recognized)
        handleTapAtPoint(point);
    else if (recognizer.state() == platform::GestureRecognizerState::Failed)
        handleTouchCancelledAtPoint(point);
}

CCMenuItem* QVTapMenu::itemForTouch(const platform::Touch& touch)
{
    return itemForTouchPoint(tapMenuEngineLocation(touch));
}

CCMenuItem* QVTapMenu::itemForTouchPoint(CGPoint point)
{
    CCDirector* director = CCDirector::currentDirector();
    if (!director)
        return nullptr;
    // The point goes from view to GL coordinates and then into each item's own space, where the
    // item's box starts at (0, 0). An item of 100 by 40 is hit at local (30, 10) but not at (120,
    // 10). Where items overlap, the earlier child wins. The cast is unchecked, so children must be
    // menu items.
    CGPoint location = director->convertToGL(point);
    CCArray* list = children();
    for (uint32_t i = 0; list && i < list->count(); ++i) {
        auto* item = static_cast<CCMenuItem*>(list->objectAtIndex(i));
        if (!item->visible() || !item->isEnabled())
            continue;
        CGSize size = item->contentSize();
        if (CGRectContainsPoint(CGRectMake(0, 0, size.width, size.height), item->convertToNodeSpace(location)))
            return item;
    }
    return nullptr;
}

void QVTapMenu::handleTapAtPoint(CGPoint point)
{
    // The item's action may take the menu out of the scene.
    Ref<QVTapMenu> protect(this);
    // Held strongly because the action may also remove the item. A tap that hits nothing clears
    // the selection.
    Ref<CCMenuItem> item(itemForTouchPoint(point));
    setSelectedItem(item.get());
    if (item) {
        item->selected();
        if (m_clickSound != 0)
            LAudioSystem::sharedSystem()->playUISound(m_clickSound);
        // The item leaves its selected state before its action runs, since the action may tear
        // down the scene.
        item->unselected();
        item->activate();
    }
    setState(kCCMenuStateWaiting);
}

void QVTapMenu::handleTouchCancelledAtPoint(CGPoint)
{
    // The point plays no part here: whichever item is still selected is released.
    if (CCMenuItem* item = selectedItem())
        item->unselected();
    setState(kCCMenuStateWaiting);
}

Ref<CCSprite> CCSpriteAsset::spriteFromAssetName(const std::string& name)
{
    // Sprite frames take precedence over an image asset of the same name. The result is null when
    // both lookups fail, so callers must check it.
    if (CCSpriteFrame::spriteFrameExists(name))
        return CCSprite::spriteWithSpriteFrameName(name);
    Ref<platform::Image> image = UIImage::assetImageNamed(name);
    if (!image) {
        platform::log(platform::LogLevel::Error, LogGroup::UI, "no sprite frame or UI asset named " + name);
        return {};
    }
    return CCSprite::spriteWithCGImage_key(image.get(), name);
}
