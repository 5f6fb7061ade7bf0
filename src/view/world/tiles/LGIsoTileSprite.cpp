/*
 * Builds the isometric diamond outline of a tile sprite from its rectangle; the pixel entry point
 * converts to points and hands over to the one that makes the shape.
 */
#include "view/world/tiles/LGIsoTileSprite.h"

#include "view/engine/support/ccMacros.h"

void LGIsoTileSprite::initWithTexture_rect_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated)
{
    Ref<LGShape> shape = LGShape::isoTileWithBounds(rect);
    shape->setTexturePadding({ 1.2f, 2.4f, 1.2f, 2.4f });
    LGSprite::initWithTexture_shape_rotated(texture, shape, rotated);
}

void LGIsoTileSprite::initWithTexture_rectInPixels_rotated(
    const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated)
{
    initWithTexture_rect_rotated(texture, CC_RECT_PIXELS_TO_POINTS(rect), rotated);
}
