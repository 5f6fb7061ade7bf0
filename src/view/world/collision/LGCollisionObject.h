#pragma once

// What the collision databases and hit tests need of a world object. The world
// object implements it; the databases keep such objects by their boxes.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

#include <span>

class LGCollisionObject : public platform::Object {
public:
    // Footprint in cells: origin cell and size.
    virtual CGRect gridBounds() = 0;
    // Box of the display node in world points (the zero rectangle while it is not shown).
    virtual CGRect worldBounds() = 0;
    // Scale of the display node; -1 on an axis mirrors the object about its bounds' centre.
    virtual CGPoint hitTestScale() = 0;
    // Outline of the current frame for precise hit tests; empty when it has none.
    virtual std::span<const CGPoint> hitTestOutline() = 0;
};
