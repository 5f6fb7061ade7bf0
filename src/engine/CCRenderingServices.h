#pragma once

// What the director and the menu items use of the rendering side (labels, sprites loaded
// from image files, the caches the director's end purges), registered with
// platform::Services by the rendering side when it starts (CCEngineRenderingServices).
// Until then the neutral answers hold: no label (the director shows no frame counter; a
// label menu item, which cannot do without, fails with an assertion naming the service),
// no sprite, nothing to purge.

#include "engine/CCNode.h"
#include "platform/foundation/Services.h"

#include <cstdint>
#include <string>

class CCRenderingServices : public platform::Object {
public:
    // A character-map label (a CCLabelProtocol and CCRGBAProtocol node): text, image
    // file, cell width and height in points, first character of the map.
    virtual Ref<CCNode> labelAtlas(const std::string&, const std::string&, uint32_t, uint32_t, uint32_t) { return {}; }
    // A TrueType text label (a CCLabelProtocol and CCRGBAProtocol node): text, font name, size in points.
    virtual Ref<CCNode> labelTTF(const std::string&, const std::string&, float) { return {}; }
    // A sprite of a whole image file, through the texture cache (a CCRGBAProtocol node).
    virtual Ref<CCNode> spriteWithFile(const std::string&) { return {}; }
    // The director's end: bitmap-font configurations, animations and sprite frames
    // (the director purges the texture cache itself, after these); and
    // purgeCachedData's lighter purge before the director drops unused textures.
    virtual void purgeCachesAtEnd() { }
    virtual void purgeCachedData() { }
};
