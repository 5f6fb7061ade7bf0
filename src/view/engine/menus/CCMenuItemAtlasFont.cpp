/*
 * Builds a menu item around a label made from a character map file. Each factory ends in the block
 * variant, which creates the item and initialises it. Initialisation asks the rendering services
 * for the label, then hands it and the block to the label item's own initialisation, which sets up
 * callback, child and size.
 */
#include "view/engine/menus/CCMenuItemAtlasFont.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/director/CCRenderingServices.h"

Ref<CCMenuItemAtlasFont> CCMenuItemAtlasFont::itemFromString_charMapFile_itemWidth_itemHeight_startCharMap(
    const std::string& value, const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight,
    uint32_t startCharMap)
{
    // With an empty block the item can still be selected and zooms, but activating it runs no
    // callback.
    return itemFromString_charMapFile_itemWidth_itemHeight_startCharMap_block(
        value, charMapFile, itemWidth, itemHeight, startCharMap, {});
}

Ref<CCMenuItemAtlasFont>
CCMenuItemAtlasFont::itemFromString_charMapFile_itemWidth_itemHeight_startCharMap_target_selector(
    const std::string& value, const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight,
    uint32_t startCharMap, platform::Object* target, CCSelector<platform::Object*> selector)
{
    // The wrapped call holds the target weakly, so the target must be kept alive elsewhere for the
    // callback to run.
    return itemFromString_charMapFile_itemWidth_itemHeight_startCharMap_block(
        value, charMapFile, itemWidth, itemHeight, startCharMap, blockWithTarget_selector(target, selector));
}

Ref<CCMenuItemAtlasFont> CCMenuItemAtlasFont::itemFromString_charMapFile_itemWidth_itemHeight_startCharMap_block(
    const std::string& value, const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight,
    uint32_t startCharMap, Block block)
{
    Ref<CCMenuItemAtlasFont> item = makeRef<CCMenuItemAtlasFont>();
    item->initFromString_charMapFile_itemWidth_itemHeight_startCharMap_block(
        value, charMapFile, itemWidth, itemHeight, startCharMap, std::move(block));
    return item;
}

void CCMenuItemAtlasFont::initFromString_charMapFile_itemWidth_itemHeight_startCharMap_block(const std::string& value,
    const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint32_t startCharMap, Block block)
{
    QV_ASSERT(!value.empty(), "value length must be greater than 0");
    Ref<CCNode> label = platform::Services::get<CCRenderingServices>()->labelAtlas(
        value, charMapFile, itemWidth, itemHeight, startCharMap);
    if (!label) // the character map is content: a missing one leaves the item without a label
        LLOG_ERROR(LogGroup::Labels, "CCMenuItemAtlasFont: no label from %@; the item shows nothing", charMapFile);
    // A null label is accepted here: the item still gets its block and becomes enabled, but its
    // content size is not taken from a label.
    initWithLabel_block(label, std::move(block));
}
