/*
 * Lays out a small animated scene from coloured layers and turns taps on a row of buttons into
 * calls to the caller's handler. The static maker stores the handler and then builds the node tree
 * once. After that the engine's actions drive the cart, and a tap flashes its button before
 * passing on the button's name.
 */
#include "DemoScene.h"

#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCTintTo.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/layers/CCLayerGradient.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/menus/CCMenuItemSprite.h"

namespace {

struct Button {
    const char* name;
    ccColor4B color;
};

constexpr Button kButtons[] = {
    { "build", { 230, 80, 60, 255 } },
    { "pets", { 250, 200, 40, 255 } },
    { "store", { 70, 170, 90, 255 } },
    { "map", { 60, 110, 220, 255 } },
};

} // namespace

Ref<DemoScene> DemoScene::sceneWithButtonHandler(ButtonHandler handler)
{
    Ref<DemoScene> scene = makeRef<DemoScene>();
    scene->m_handler = std::move(handler);
    scene->build();
    return scene;
}

void DemoScene::build()
{
    CGSize window = contentSize();
    // The z values stack the backdrop: sky at -10, sun at -6, ground at -5, with the cart and the
    // menu above them.
    addChild_z(CCLayerGradient::layerWithColor_fadingTo(ccc4(90, 160, 240, 255), ccc4(200, 230, 255, 255)), -10);
    Ref<CCLayerColor> ground = CCLayerColor::layerWithColor_width_height(ccc4(80, 150, 70, 255), window.width, 70);
    addChild_z(ground, -5);
    Ref<CCLayerColor> sun = CCLayerColor::layerWithColor_width_height(ccc4(255, 210, 60, 255), 50, 50);
    sun->setPosition(ccp(window.width - 90, window.height - 170));
    addChild_z(sun, -6);

    Ref<CCLayerColor> cart = CCLayerColor::layerWithColor_width_height(ccc4(150, 90, 50, 255), 60, 30);
    cart->setPosition(ccp(30, 70));
    addChild(cart);
    // The two moves are exact opposites, so the endless loop does not drift. In a window 480 wide
    // the cart goes from x 30 to 390 and, being 60 wide, stops 30 short of the right edge.
    Ref<CCActionInterval> there = CCMoveBy::actionWithDuration_position(2, ccp(window.width - 120, 0));
    Ref<CCActionInterval> back = CCMoveBy::actionWithDuration_position(2, ccp(120 - window.width, 0));
    cart->runAction(CCRepeatForever::actionWithAction(CCSequence::actionOne_two(there, back)));

    std::vector<Ref<CCMenuItem>> items;
    for (const Button& button : kButtons) {
        ccColor4B lit = ccc4(255, 255, 255, 255);
        Ref<CCLayerColor> normal = CCLayerColor::layerWithColor_width_height(button.color, 80, 40);
        Ref<CCLayerColor> selected = CCLayerColor::layerWithColor_width_height(lit, 80, 40);
        std::string name = button.name;
        items.push_back(CCMenuItemSprite::itemFromNormalSprite_selectedSprite_block(
            normal, selected, [this, name, normal, color = button.color](platform::Object*) {
                // A short flash shows the tap landed.
                normal->stopAllActions();
                // Running tints are stopped first, or a second tap within the 0.4 s would leave
                // two sequences changing one colour. The second tint brings back the button's own
                // colour.
                normal->runAction(
                    CCSequence::actionOne_two(CCTintTo::actionWithDuration_red_green_blue(0.1f, 255, 255, 255),
                        CCTintTo::actionWithDuration_red_green_blue(0.3f, color.r, color.g, color.b)));
                if (m_handler)
                    m_handler(name);
            }));
    }
    Ref<CCMenu> menu = CCMenu::menuWithItems(items);
    // Four buttons of 80 with three gaps of 20 make a row 380 wide.
    menu->alignItemsHorizontallyWithPadding(20);
    menu->setPosition(ccp(window.width / 2, window.height - 50));
    m_menu = menu.get();
    addChild_z(menu, 10);
}
