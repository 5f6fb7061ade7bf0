#pragma once

// An engine menu whose items are triggered by a tap recogniser on the GL view instead
// of the engine's touch dispatch, so that menus drawn in the town (the buttons over a
// selected building, emote bubbles) work beside the town's own pan, tap and long-press
// recognisers: the recogniser takes only touches that land on a visible, enabled item
// of a visible menu, and every other touch stays with the town. The recogniser exists
// exactly while the menu is on stage.
//
//   Ref<QVTapMenu> menu = QVTapMenu::menuWithItems({ moveItem, sellItem });
//   bubble->addChild(menu);
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/sprites/CCSprite.h"

#include <string>
#include <vector>

class QVTapMenu : public CCMenu, public platform::GestureRecognizerDelegate {
public:
    static constexpr int32_t kDefaultClickSound = 2;

    QVTapMenu() = default;
    ~QVTapMenu() override;
    static Ref<QVTapMenu> menuWithItems(std::vector<Ref<CCMenuItem>> items);
    // The menu's own initialisation, then touches off for the engine and the click sound set.
    void initWithItems_vaList(std::vector<Ref<CCMenuItem>> items);

    // The interface sound played when an item is triggered; 0 plays nothing.
    int32_t clickSound() const { return m_clickSound; }
    void setClickSound(int32_t sound) { m_clickSound = sound; }

    // Never registers with the engine's touch dispatcher.
    void registerWithTouchDispatcher() override { }
    void onEnter() override;
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }
    void onExit() override;
    void cleanup() override;

    void addGestureHandler();
    void removeGestureHandler();
    // The recogniser while on stage (tests and probes).
    platform::TapGestureRecognizer* tapRecognizer() const { return m_tap.get(); }

    bool gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer, platform::Touch& touch) override;
    void handleTap(platform::GestureRecognizer& recognizer);
    // The first visible, enabled item under a point of the GL view (the engine's touch points).
    CCMenuItem* itemForTouchPoint(CGPoint point);
    CCMenuItem* itemForTouch(const platform::Touch& touch);
    void handleTapAtPoint(CGPoint point);
    void handleTouchCancelledAtPoint(CGPoint point);

private:
    bool isShownWithAncestors() const;

    int32_t m_clickSound = kDefaultClickSound;
    Ref<platform::TapGestureRecognizer> m_tap;
};

namespace CCSpriteAsset {
// A sprite of the registered sprite frame of that name, else of the UI asset image of
// that name (its texture cached under the name); none when neither exists.
Ref<CCSprite> spriteFromAssetName(const std::string& name);
} // namespace CCSpriteAsset
