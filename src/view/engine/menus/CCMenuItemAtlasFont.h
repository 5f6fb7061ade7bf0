/*
 * Adds only creation to the label item: selection, zoom, greying and colour are all inherited. The
 * factories differ just in how the callback is given, and all of them lead to the one init method.
 */
#pragma once

// A label menu item whose label is a character-map label it makes itself.

#include "view/engine/menus/CCMenuItemLabel.h"

class CCMenuItemAtlasFont : public CCMenuItemLabel {
public:
    CCMenuItemAtlasFont() = default;
    // Makes an item without a callback.
    static Ref<CCMenuItemAtlasFont> itemFromString_charMapFile_itemWidth_itemHeight_startCharMap(
        const std::string& value, const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight,
        uint32_t startCharMap);
    // The target is held weakly; if it is gone when the item is activated, nothing is called.
    static Ref<CCMenuItemAtlasFont> itemFromString_charMapFile_itemWidth_itemHeight_startCharMap_target_selector(
        const std::string& value, const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight,
        uint32_t startCharMap, platform::Object* target, CCSelector<platform::Object*> selector);
    static Ref<CCMenuItemAtlasFont> itemFromString_charMapFile_itemWidth_itemHeight_startCharMap_block(
        const std::string& value, const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight,
        uint32_t startCharMap, Block block);
    // The value must not be empty, which is asserted.
    void initFromString_charMapFile_itemWidth_itemHeight_startCharMap_block(const std::string& value,
        const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint32_t startCharMap, Block block);
};
