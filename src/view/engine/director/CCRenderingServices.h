#pragma once

// What the director and the menu items use of the rendering side: labels, sprites loaded
// from image files, the caches the director's end purges. The answers here are the
// engine's own (CCLabelAtlas, CCLabelTTF, CCSprite, the frame, animation and bitmap-font
// caches); a registration with platform::Services replaces them (tests count or stub
// them). A label or sprite whose file does not load is none.

#include "platform/foundation/Services.h"
#include "view/engine/nodes/CCNode.h"

#include <cstdint>
#include <string>

class CCRenderingServices : public platform::Object {
public:
    // A character-map label (a CCLabelProtocol and CCRGBAProtocol node): text, image
    // file, cell width and height in points, first character of the map.
    virtual Ref<CCNode> labelAtlas(const std::string& text, const std::string& charMapFile, uint32_t itemWidth,
        uint32_t itemHeight, uint32_t startCharMap);
    // A TrueType text label (a CCLabelProtocol and CCRGBAProtocol node): text, font name, size in points.
    virtual Ref<CCNode> labelTTF(const std::string& text, const std::string& fontName, float fontSize);
    // A sprite of a whole image file, through the texture cache (a CCRGBAProtocol node).
    virtual Ref<CCNode> spriteWithFile(const std::string& file);
    // The director's end: bitmap-font configurations, animations and sprite frames
    // (the director purges the texture cache itself, after these); and
    // purgeCachedData's lighter purge before the director drops unused textures.
    virtual void purgeCachesAtEnd();
    virtual void purgeCachedData();
};
