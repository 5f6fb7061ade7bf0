#pragma once

// What a scroll layer tells the backdrop that follows it: every new position of
// its content container, and the container position a zoom produced.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

#include <cstdint>

class CCNode;

class LGParallaxScroller {
public:
    virtual ~LGParallaxScroller() = default;

    virtual void addParallaxSprite_z_parallaxRatio_positionOffset(
        const Ref<CCNode>& node, int32_t z, CGPoint ratio, CGPoint offset)
        = 0;
    virtual void scrollLayerDidZoomTo(CGPoint containerPosition) = 0;
    virtual void scrollLayerDidMoveTo(CGPoint containerPosition) = 0;
};
