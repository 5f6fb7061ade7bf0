#pragma once

// What the application shell asks of the tutorial overlay: back to nothing when a new
// login pops back to the loading screen, and its arrow animation resumed on return to
// the foreground; hidden while a screen that covers everything (the city picker) shows.
// The overlay registers itself with platform::Services; until then there is no overlay
// and these do nothing.

#include "platform/foundation/Object.h"

class QVTutorialOverlayServices : public platform::Object {
public:
    virtual void reset() { }
    virtual void resumeArrowAnimation() { }
    virtual void setHidden(bool /*hidden*/) { }
};
