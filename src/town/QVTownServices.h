#pragma once

// Seams of the town toward what is not built yet. Each has neutral defaults (nothing
// happens, none is answered) and is registered with `platform::Services` by the code
// that replaces it.

#include "platform/foundation/Object.h"

#include <cstdint>

class CCNode;
class QVAIComponent;
class QVBuildingIsoObject;
class QVHousingIsoObject;

// The goals of houses: the root goal that gathers a crowd when a pet moves in.
class QVTownBrainServices : public platform::Object {
public:
    // The brain a house gets when it is put in the town; none: the house has no brain.
    virtual Ref<QVAIComponent> makeBuildingRootGoal(QVHousingIsoObject&) { return {}; }
    // Walkers gather in front of the house (its construction is almost done).
    virtual void startCrowd(QVHousingIsoObject&) { }
    // The pet reached its new house: the crowd celebrates and goes.
    virtual void celebrateAndDisperse(QVHousingIsoObject&) { }
};

// The tutorial's hooks in the town's objects and world view.
class QVTownTutorialServices : public platform::Object {
public:
    // After a house's or business's visuals are redrawn.
    virtual void tutorialUpdateVisuals(QVBuildingIsoObject&) { }
    // The arrow the tutorial points with; none: no arrow.
    virtual Ref<CCNode> createTutorialArrow() { return {}; }
};
