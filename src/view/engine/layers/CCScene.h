#pragma once

// The root of what the director shows: a window-sized node.

#include "view/engine/nodes/CCNode.h"

class CCScene : public CCNode {
public:
    CCScene();
    static Ref<CCScene> node() { return makeRef<CCScene>(); }
    // Scene transitions answer true; the director then leaves the switch-over to them.
    virtual bool isTransitionScene() const { return false; }
    // Once a frame, after the scheduler and before any drawing, whether or not the frame
    // is drawn: state a scene keeps in step with what is on screen is brought up to date.
    virtual void prepareFrame() { }
    // Whether its next drawing (as things stand now) covers every pixel of the window with
    // an opaque colour, so that nothing drawn under the scene can show. Only a scene
    // certain of it says yes.
    virtual bool fillsWindowOpaquely() { return false; }
};
