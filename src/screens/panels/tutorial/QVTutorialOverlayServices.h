#pragma once

// What the application shell asks of the tutorial overlay: back to nothing when a new
// login pops back to the loading screen, and its arrow animation resumed on return to
// the foreground. The overlay registers itself with platform::Services; until then there
// is no overlay and both do nothing.

#include "platform/foundation/Object.h"

class QVTutorialOverlayServices : public platform::Object {
public:
    virtual void reset() { }
    virtual void resumeArrowAnimation() { }
};
