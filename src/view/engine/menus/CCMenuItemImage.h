/*
 * Declares a menu item that differs from the sprite item only in how it is made: callers give file
 * names where the base class takes ready nodes. The names are used during initialisation and not
 * stored, so later image changes go through the inherited setters, which take nodes.
 */
#pragma once

// A sprite menu item made from image file names (each a sprite of the whole image;
// a missing selected or disabled name gives no image).

#include "view/engine/menus/CCMenuItemSprite.h"

#include <string>

class CCMenuItemImage : public CCMenuItemSprite {
public:
    CCMenuItemImage() = default;
    // Without a disabled image the item looks the same disabled as it does enabled and unselected.
    static Ref<CCMenuItemImage> itemFromNormalImage_selectedImage(
        const std::string& normal, const std::string& selected);
    static Ref<CCMenuItemImage> itemFromNormalImage_selectedImage_target_selector(const std::string& normal,
        const std::string& selected, platform::Object* target, CCSelector<platform::Object*> selector);
    static Ref<CCMenuItemImage> itemFromNormalImage_selectedImage_disabledImage(
        const std::string& normal, const std::string& selected, const std::string& disabled);
    static Ref<CCMenuItemImage> itemFromNormalImage_selectedImage_disabledImage_target_selector(
        const std::string& normal, const std::string& selected, const std::string& disabled, platform::Object* target,
        CCSelector<platform::Object*> selector);
    static Ref<CCMenuItemImage> itemFromNormalImage_selectedImage_block(
        const std::string& normal, const std::string& selected, Block block);
    static Ref<CCMenuItemImage> itemFromNormalImage_selectedImage_disabledImage_block(
        const std::string& normal, const std::string& selected, const std::string& disabled, Block block);
    // All factories end here. The names may be empty, but an empty normal name also leaves the
    // item without a size from its image.
    void initFromNormalImage_selectedImage_disabledImage_block(
        const std::string& normal, const std::string& selected, const std::string& disabled, Block block);
};
