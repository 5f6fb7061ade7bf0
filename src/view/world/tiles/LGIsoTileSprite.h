#pragma once

// The default tile sprite of the tile layers: a world sprite whose outline is
// an isometric diamond inside its frame rectangle, with the texture pulled in a
// little at the corners so neighbouring tiles do not show each other's edges.
//
// Tile layers make and re-initialise their sprites through a tile sprite class:
// how to make one, and how to shape it from a texture rectangle in pixels.

#include "view/world/nodes/LGSprite.h"

class LGIsoTileSprite : public LGSprite {
public:
    // Rectangle in points; the shape is the diamond of its size.
    void initWithTexture_rect_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);
    void initWithTexture_rectInPixels_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);
};

struct LGTileSpriteClass {
    Ref<LGSprite> (*make)();
    void (*initWithTexture_rectInPixels_rotated)(
        LGSprite& sprite, const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);

    // LGSprite (a rectangle polygon) or a subclass with an initialiser of the same name.
    template <typename T> static const LGTileSpriteClass* of()
    {
        static const LGTileSpriteClass tileClass {
            []() -> Ref<LGSprite> { return makeRef<T>(); },
            [](LGSprite& sprite, const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated) {
                static_cast<T&>(sprite).initWithTexture_rectInPixels_rotated(texture, rect, rotated);
            },
        };
        return &tileClass;
    }
};
