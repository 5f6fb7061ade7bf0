/*
 * Builds the text for picked-up loot out of two nested labels and animates it until it removes
 * itself. The caller adds the outer label to a node and then starts the animation. That call goes
 * into the inner label first, because each label runs its own fade.
 */
#include "screens/town/loot/LLootLabel.h"

#include "screens/town/loot/LLootLayerProtocol.h"
#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCFadeIn.h"
#include "view/engine/actions/CCFadeOut.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCSpawn.h"
#include "view/engine/support/CCArray.h"

namespace LLootLabel {

Ref<CCLabelTTF> fadeUpString(const LLootLayerProtocol& item)
{
    const std::string text = item.fadeUpString();
    Ref<CCLabelTTF> shadow = CCLabelTTF::labelWithString_fontName_fontSize(text, kFontName, kFontSize);
    Ref<CCLabelTTF> face = CCLabelTTF::labelWithString_fontName_fontSize(text, kFontName, kFontSize);
    // If only the face is missing, the caller gets the single label with no colour set; if the
    // shadow is missing, it gets null.
    if (!shadow || !face)
        return shadow;
    shadow->setColor(ccBLACK);
    face->setColor(item.fadeUpStringColor());
    face->setAnchorPoint(CGPointMake(0, 0));
    face->setPosition(CGPointMake(-2, 2));
    shadow->addChild(face);
    return shadow;
}

void startLootLayerAnimation_fadeInDuration_fadeOutDuration_moveUp(
    CCNode& label, float delay, float fadeIn, float fadeOut, int32_t moveUp)
{
    // An inner label already moves with its parent, so a rise of its own would be added to the
    // parent's.
    if (CCArray* children = label.children())
        for (uint32_t i = 0; i < children->count(); ++i)
            if (auto* inner = dynamic_cast<CCLabelTTF*>(children->objectAtIndex(i)))
                startLootLayerAnimation_fadeInDuration_fadeOutDuration_moveUp(*inner, delay, fadeIn, fadeOut, 0);
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(&label))
        rgba->setOpacity(0);
    CCNode* node = &label;
    // With fades of 0 and 0.5 s the rise lasts 0 + 1.25 + 0.5 = 1.75 s and ends together with the
    // fade-out; the removal comes after both.
    label.runAction(CCSequence::actions(CCDelayTime::actionWithDuration(delay),
        CCSpawn::actions(CCMoveBy::actionWithDuration_position(fadeIn + kHoldSeconds + fadeOut, CGPointMake(0, moveUp)),
            CCSequence::actions(CCFadeIn::actionWithDuration(fadeIn), CCDelayTime::actionWithDuration(kHoldSeconds),
                CCFadeOut::actionWithDuration(fadeOut))),
        CCCallBlock::actionWithBlock([node] { removeLabel(*node); })));
}

void removeLabel(CCNode& label)
{
    label.removeFromParentAndCleanup(true);
}

} // namespace LLootLabel
