#include "engine/CCEngineRenderingServices.h"

#include "engine/CCLabelAtlas.h"
#include "engine/CCLabelBMFont.h"
#include "engine/CCLabelTTF.h"
#include "engine/CCSprite.h"
#include "engine/CCTextEngineFont.h"
#include "engine/CCTextureCache.h"

void CCEngineRenderingServices::install()
{
    platform::Services::set<CCRenderingServices>(makeRef<CCEngineRenderingServices>());
    platform::Services::set<CCTextFontServices>(makeRef<CCTextEngineFontServices>());
}

Ref<CCNode> CCEngineRenderingServices::labelAtlas(const std::string& text, const std::string& charMapFile,
    uint32_t itemWidth, uint32_t itemHeight, uint32_t startCharMap)
{
    return CCLabelAtlas::labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(
        text, charMapFile, itemWidth, itemHeight, uint8_t(startCharMap));
}

Ref<CCNode> CCEngineRenderingServices::labelTTF(const std::string& text, const std::string& fontName, float fontSize)
{
    return CCLabelTTF::labelWithString_fontName_fontSize(text, fontName, fontSize);
}

Ref<CCNode> CCEngineRenderingServices::spriteWithFile(const std::string& file)
{
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return texture ? Ref<CCNode>(CCSprite::spriteWithTexture(texture)) : Ref<CCNode>();
}

void CCEngineRenderingServices::purgeCachesAtEnd()
{
    CCLabelBMFont::purgeCachedData();
}

void CCEngineRenderingServices::purgeCachedData()
{
    CCLabelBMFont::purgeCachedData();
}
