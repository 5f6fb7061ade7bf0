#pragma once

// What the director and the menu items use of the rendering side (labels, sprites
// loaded from image files, the caches the director's end purges). The rendering side installs these when it starts;
// until a service is installed, whoever needs it does without (no frame counter label) or, when it cannot (an image
// menu item of a file), fails with an assertion naming the service.

#include "engine/CCNode.h"

#include <cstdint>
#include <functional>
#include <string>

struct CCRenderingServices {
    // A character-map label (a CCLabelProtocol and CCRGBAProtocol node): text, image
    // file, cell width and height in pixels, first character of the map.
    std::function<Ref<CCNode>(const std::string& text, const std::string& charMapFile, uint32_t itemWidth,
        uint32_t itemHeight, uint32_t startCharMap)>
        labelAtlas;
    // A TrueType text label (a CCLabelProtocol and CCRGBAProtocol node).
    std::function<Ref<CCNode>(const std::string& text, const std::string& fontName, float fontSize)> labelTTF;
    // A sprite of a whole image file, through the texture cache (a CCRGBAProtocol node).
    std::function<Ref<CCNode>(const std::string& file)> spriteWithFile;
    // The director's end: bitmap-font configurations, animations and sprite frames
    // (the director purges the texture cache itself, after these); and
    // purgeCachedData's lighter purge before the director drops unused textures.
    std::function<void()> purgeCachesAtEnd;
    std::function<void()> purgeCachedData;

    static CCRenderingServices& shared();
    // Tests: forget every installed service.
    static void reset();
};
