/*
 * Builds the nodes hung over town objects: emote bubbles, a row of placement buttons, name plates
 * and icons that rise and fade. The tagged and named bubbles go through two generic builders, one
 * giving a tappable menu around a pulsing sprite and the other a bare sprite, and then set their
 * own tag or position. A parent is only measured, at the time of the call; the caller must add the
 * returned node to its tree. Apart from the running actions on the nodes, no state is kept.
 */
#include "screens/town/objects/QVIsoAccessory.h"

#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextEngine.h"
#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCFadeOut.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCScaleTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCSpawn.h"
#include "view/engine/labels/CCLabelTTF.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/menus/CCMenuItemSprite.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/widgets/QVTapMenu.h"

#include <cmath>

namespace {

// The asset's picture: the world's sprite frame of that name (the bubbles and the arrow),
// else the UI asset image (the edit-mode buttons); an empty sprite when neither exists.
Ref<CCSprite> assetSprite(const std::string& image)
{
    if (Ref<CCSprite> sprite = CCSpriteAsset::spriteFromAssetName(image))
        return sprite;
    return CCSprite::sprite();
}

// At the parent's top right: a third of the accessory's width to the left, an eighth of
// its height down.
CGPoint topRightOf(CCNode* parent, CGSize size)
{
    if (!parent)
        return CGPointZero;
    const CGRect box = parent->boundingBox();
    const CGPoint anchor = parent->anchorPoint();
    // Measured from the parent's anchor, using its scaled box. A 120 by 80 parent anchored at
    // (0.5, 0) with a 30 by 40 accessory gives about (50, 75): 60 less 10, and 80 less 5.
    return CGPointMake(
        box.size.width * (1 - anchor.x) - size.width * 0.333f, box.size.height * (1 - anchor.y) - size.height * 0.125f);
}

CGPoint emotePlaceIn(CCNode* parent)
{
    if (!parent)
        return CGPointZero;
    const CGSize size = parent->contentSize();
    // Measured from the lower left corner of the unscaled content, unlike topRightOf(): a 90 by
    // 100 parent gives about (30, 95).
    return CGPointMake(size.width * 0.3333f, size.height * 0.95f);
}

} // namespace

std::string QVIsoAccessory::imageForBubbleTag(int32_t tag)
{
    switch (tag) {
    case 103:
        return "Emote_Bldg_Carrot";
    case 104:
        return "Emote_Bldg_SilverCoin";
    case 105:
        return "Emote_Bldg_Balloons";
    case 106:
        return "Emote_Bldg_Owner";
    case 107:
        return "Emote_Bldg_Train";
    default:
        return {};
    }
}

Ref<CCNode> QVIsoAccessory::bubbleForTag_target_selector_parentNode(int32_t tag, Action action, CCNode* parent)
{
    const std::string image = imageForBubbleTag(tag);
    // An unknown tag stops here; going on would build a tappable bubble with no picture.
    if (image.empty())
        return {};
    Ref<CCNode> bubble
        = genericBubbleWithImage_withTarget_withSelector_withParentNode(image, std::move(action), parent);
    bubble->setTag(tag);
    return bubble;
}

Ref<CCNode> QVIsoAccessory::genericBubbleWithImage_withTarget_withSelector_withParentNode(
    const std::string& image, Action action, CCNode* parent)
{
    auto gameplay = QVGameplayDefaultDef::getDefault();
    const float grow = gameplay ? gameplay->interactiveBubblePulseGrowAmount() : 0;
    const float time = gameplay ? gameplay->interactiveBubblePulseTime() : 0;
    Ref<CCSprite> sprite = assetSprite(image);
    const float width = sprite->textureRect().size.width;
    // The grow amount is in points of width: width 40 and grow 4 give 44 / 40 = 1.1, and the
    // height follows the same factor. A sprite without width keeps scale 1, which avoids dividing
    // by zero.
    const float scale = width > 0 ? (grow + width) / width : 1;
    // Two beats and a rest: with a time of 0.25 the four scalings take 1 second and the pause 0.5,
    // so the cycle lasts 1.5 seconds.
    sprite->runAction(CCRepeatForever::actionWithAction(staticRefCast<CCActionInterval>(CCSequence::actionsWithList({
        CCScaleTo::actionWithDuration_scale(time, scale),
        CCScaleTo::actionWithDuration_scale(time, 1),
        CCScaleTo::actionWithDuration_scale(time, scale),
        CCScaleTo::actionWithDuration_scale(time, 1),
        CCDelayTime::actionWithDuration(2 * time),
    }))));
    Ref<CCMenuItemSprite> item
        = CCMenuItemSprite::itemFromNormalSprite_selectedSprite_block(sprite, {}, std::move(action));
    Ref<QVTapMenu> menu = QVTapMenu::menuWithItems({ item });
    menu->setPosition(topRightOf(parent, item->contentSize()));
    return menu;
}

Ref<CCNode> QVIsoAccessory::genericBubbleWithImage_withParentNode(const std::string& image, CCNode* parent)
{
    Ref<CCSprite> sprite = assetSprite(image);
    sprite->setPosition(topRightOf(parent, sprite->contentSize()));
    return sprite;
}

Ref<CCNode> QVIsoAccessory::bubbleForDef_target_selector_parentNode(
    const std::string& emoteName, Action action, CCNode* parent)
{
    Ref<CCNode> bubble
        = genericBubbleWithImage_withTarget_withSelector_withParentNode(emoteName, std::move(action), parent);
    // Replaces the top right position the generic builder has just set.
    bubble->setPosition(emotePlaceIn(parent));
    return bubble;
}

Ref<CCNode> QVIsoAccessory::bubbleForDef_parentNode(const std::string& emoteName, CCNode* parent)
{
    Ref<CCNode> bubble = genericBubbleWithImage_withParentNode(emoteName, parent);
    bubble->setPosition(emotePlaceIn(parent));
    return bubble;
}

Ref<CCNode> QVIsoAccessory::movementMenuForTarget_withImagesAndSelectors(
    const std::vector<std::pair<std::string, Action>>& items)
{
    auto container = makeRef<CCNode>();
    Ref<QVTapMenu> menu;
    float width = 0;
    for (const auto& [image, action] : items) {
        // An empty image name ends the list, so entries after it are ignored.
        if (image.empty())
            break;
        Ref<CCMenuItemSprite> item
            = CCMenuItemSprite::itemFromNormalSprite_selectedSprite_block(assetSprite(image), {}, action);
        item->setAnchorPoint(CGPointMake(0.5f, 0.35f));
        // The menu is made with its first item. If there is none, the container holds just the
        // strip below, with width 0.
        if (!menu)
            menu = QVTapMenu::menuWithItems({ item });
        else
            menu->addChild(item);
        width += item->contentSize().width;
    }
    // Alpha 0 makes this strip invisible; it is there for its size, the summed button widths by
    // 45.
    Ref<CCLayerColor> layer = CCLayerColor::layerWithColor_width_height(ccc4(255, 255, 255, 0), width, 45);
    // cocos2d layers ignore their anchor point unless this is set. The anchor of -0.5 then lifts
    // the strip by half its height, 22.5 points.
    layer->setIsRelativeAnchorPoint(true);
    layer->setAnchorPoint(CGPointMake(0.5f, -0.5f));
    container->setContentSize(layer->contentSize());
    container->addChild(layer);
    if (menu) {
        menu->setContentSize(layer->contentSize());
        menu->setPosition(CGPointMake(0, menu->contentSize().height));
        // Called once every item has been added, because it places the children the menu holds at
        // that moment.
        menu->alignItemsHorizontally();
        container->addChild(menu);
    }
    container->setTag(kMovementMenuTag);
    return container;
}

Ref<CCNode> QVIsoAccessory::namePlateWithString(const std::string& text)
{
    Ref<CCLayerColor> plate = CCLayerColor::layerWithColor_width_height(ccc4(0, 0, 0, 128), 150, 45);
    plate->setIsRelativeAnchorPoint(true);
    plate->setAnchorPoint(CGPointMake(0.5f, -0.5f));
    if (Ref<platform::Font> font = platform::Font::fontWithName_size("Helvetica-Bold", 14)) {
        // The text is measured against the plate's fixed width of 150, and the height is cut to
        // whole points: 33.6 becomes 33. Without the font the plate stays 45 high.
        const platform::Size needed = platform::TextEngine::sizeOfText(text, *font, platform::Size { 150, 0 });
        plate->setContentSize(CGSizeMake(150, std::trunc(needed.height)));
    }
    // Made after the plate is resized, so the label gets the final size and, anchored at its lower
    // left corner, covers the plate exactly.
    Ref<CCLabelTTF> label = CCLabelTTF::labelWithString_dimensions_alignment_fontName_fontSize(
        text, plate->contentSize(), CCTextAlignmentCenter, "Helvetica-Bold", 14);
    if (label) {
        label->setColor(ccc3(255, 255, 255));
        label->setAnchorPoint(CGPointZero);
        plate->addChild(label);
    }
    return plate;
}

Ref<CCNode> QVIsoAccessory::fadeUpIconWithImage(const std::string& image)
{
    Ref<CCSprite> icon = assetSprite(image);
    icon->setOpacity(0);
    // A random wait of up to 1.8 seconds keeps icons made together from rising in step. The icon
    // stays invisible until then.
    const float delay = float(platform::Random::unit() * 1.8);
    // A plain pointer, because the node owns the action and the action owns the block; a Ref here
    // would form a cycle and keep the icon alive.
    CCNode* node = icon.get();
    icon->runAction(CCSequence::actionsWithList({
        CCDelayTime::actionWithDuration(delay),
        CCCallBlock::actionWithBlock([node] { repeatFadeUp(*node); }),
    }));
    return icon;
}

void QVIsoAccessory::repeatFadeUp(CCNode& node)
{
    const CGPoint at = node.position();
    // Dropped by 60 and then moved up by 60, so each round ends where it began: y 100 goes to 40
    // and back to 100, without drift.
    node.setPosition(CGPointMake(at.x, at.y - 60));
    CCNode* target = &node;
    // The last step starts the next round from the action, not by nested calls. A round takes 0.9
    // + 1.8 = 2.7 seconds, and CCFadeOut starts again from full opacity each time.
    node.runAction(CCSequence::actionsWithList({
        CCSpawn::actionsWithList({
            CCMoveBy::actionWithDuration_position(0.9f, CGPointMake(0, 60)),
            CCFadeOut::actionWithDuration(0.9f),
        }),
        CCDelayTime::actionWithDuration(1.8f),
        CCCallBlock::actionWithBlock([target] { repeatFadeUp(*target); }),
    }));
}
