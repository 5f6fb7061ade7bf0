#pragma once

// The nodes shown over town objects: tappable emote bubbles (pulsing) and still ones,
// the placement menu of buttons, name plates and rising, fading icons. Every operation
// answers a new node for the caller's tree.

#include "view/engine/menus/CCMenuItem.h"
#include "view/engine/nodes/CCNode.h"

#include <string>
#include <utility>
#include <vector>

class QVIsoAccessory {
public:
    using Action = CCMenuItem::Block;
    // Tag 100: the placement menu's container.
    static constexpr int32_t kMovementMenuTag = 100;

    // A bubble for a building marker (103 to 107), tagged with it; none for another tag.
    static Ref<CCNode> bubbleForTag_target_selector_parentNode(int32_t tag, Action action, CCNode* parent);
    static Ref<CCNode> bubbleForDef_target_selector_parentNode(
        const std::string& emoteName, Action action, CCNode* parent);
    static Ref<CCNode> bubbleForDef_parentNode(const std::string& emoteName, CCNode* parent);
    static Ref<CCNode> genericBubbleWithImage_withTarget_withSelector_withParentNode(
        const std::string& image, Action action, CCNode* parent);
    static Ref<CCNode> genericBubbleWithImage_withParentNode(const std::string& image, CCNode* parent);
    // The image of a building marker, or empty.
    static std::string imageForBubbleTag(int32_t tag);

    // Pairs of (image, action), laid out in a row.
    static Ref<CCNode> movementMenuForTarget_withImagesAndSelectors(
        const std::vector<std::pair<std::string, Action>>& items);
    static Ref<CCNode> namePlateWithString(const std::string& text);
    static Ref<CCNode> fadeUpIconWithImage(const std::string& image);
    static void repeatFadeUp(CCNode& node);
};
