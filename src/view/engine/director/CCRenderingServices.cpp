/*
 * Forwards requests for labels and sprites to the engine's own classes and purges their caches.
 * Callers get plain CCNode references, so they need not include the concrete label and sprite
 * headers. The two purges differ in reach: both drop the bitmap-font data, but only the one at the
 * end also drops animations and sprite frames.
 */
#include "view/engine/director/CCRenderingServices.h"

#include "view/engine/labels/CCLabelAtlas.h"
#include "view/engine/labels/CCLabelBMFont.h"
#include "view/engine/labels/CCLabelTTF.h"
#include "view/engine/sprites/CCAnimationCache.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"

Ref<CCNode> CCRenderingServices::labelAtlas(const std::string& text, const std::string& charMapFile, uint32_t itemWidth,
    uint32_t itemHeight, uint32_t startCharMap)
{
    // The cast keeps only the low eight bits, so startCharMap must lie within 0 to 255: 32 stays
    // 32, while 300 would become 44.
    return CCLabelAtlas::labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(
        text, charMapFile, itemWidth, itemHeight, uint8_t(startCharMap));
}

Ref<CCNode> CCRenderingServices::labelTTF(const std::string& text, const std::string& fontName, float fontSize)
{
    return CCLabelTTF::labelWithString_fontName_fontSize(text, fontName, fontSize);
}

Ref<CCNode> CCRenderingServices::spriteWithFile(const std::string& file)
{
    return CCSprite::spriteWithFile(file);
}

void CCRenderingServices::purgeCachesAtEnd()
{
    CCLabelBMFont::purgeCachedData();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
}

void CCRenderingServices::purgeCachedData()
{
    CCLabelBMFont::purgeCachedData();
}
