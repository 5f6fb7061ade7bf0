#pragma once

// A grid effect a node may hold: while active, the node draws its subtree into
// the grid's texture and the grid then draws that texture deformed. The
// effects themselves belong to the rendering side; a node only asks these.

#include "platform/foundation/Object.h"

class CCNode;

class CCGridBase : public platform::Object {
public:
    virtual bool active() const = 0;
    // Before the node's transform: switch to rendering into the grid's texture.
    virtual void beforeDraw() = 0;
    // After the node's last child: stop rendering into the texture and draw the grid.
    virtual void afterDraw(CCNode& target) = 0;
};
