#pragma once

// The rendering side's answers to what the director and the menu items ask of it
// (CCRenderingServices) and the text engine's fonts for text textures
// (CCTextFontServices). `install` registers both with platform::Services; the game, the
// tools and tests that show labels call it after every reset of the registry.

#include "engine/CCRenderingServices.h"

class CCEngineRenderingServices : public CCRenderingServices {
public:
    static void install();

    Ref<CCNode> labelAtlas(const std::string& text, const std::string& charMapFile, uint32_t itemWidth,
        uint32_t itemHeight, uint32_t startCharMap) override;
    Ref<CCNode> labelTTF(const std::string& text, const std::string& fontName, float fontSize) override;
    Ref<CCNode> spriteWithFile(const std::string& file) override;
    void purgeCachesAtEnd() override;
    void purgeCachedData() override;
};
