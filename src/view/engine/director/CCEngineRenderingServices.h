#pragma once

// The rendering side as the game runs it: the engine's own labels, sprites and cache
// purges (CCRenderingServices) and the text engine's fonts for text textures
// (CCTextFontServices). `install` registers both with platform::Services; the game, the
// tools and tests that show labels call it after every reset of the registry.

#include "view/engine/director/CCRenderingServices.h"

class CCEngineRenderingServices : public CCRenderingServices {
public:
    static void install();
};
