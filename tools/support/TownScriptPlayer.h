#pragma once

// A run-script player over the town screen: what the screen probes do with the town itself
// (find an object where a tap picks it, scroll the town to it, tap it, tap a point).

#include "ScriptPlayer.h"

#include "view/uilib/LViewController.h"

#include <functional>
#include <string>

class LGWorld;
class QVBuildingModel;
class QVIsoObject;
class QVIsoState;
class QVPetIsoObject;
class QVPetModel;
class QVTownViewController;

namespace toolsupport {

// The building's definition identifier, "?" without one.
std::string identifierOf(QVBuildingModel* building);
// "<building's identifier or pet's kind> at <column>,<row>".
std::string describe(QVIsoObject& object);

class TownScriptPlayer : public ScriptPlayer {
public:
    // The HUD covers the window's corners and the bottom panels its lowest `bottomMargin`
    // points: a tap on an object stays off them.
    TownScriptPlayer(const char* program, CCDirectorIOS& director, platform::Window& window, QVTownViewController& town,
        std::string outDir, float bottomMargin = 110);

protected:
    LGWorld& world();
    QVIsoState* state();
    // The first pet in the town's world that has its model, or none.
    QVPetIsoObject* firstPet();
    // The pet wants to be shown a cottage: its delight target is the first cottage's.
    void wishForCottage(QVPetModel& pet);

    // The screen on top of the town's menu layers, down the screens it pushed itself; or none.
    LViewController* topMenu();
    // The first screen of the kind `Screen` in the town's menu layers (also under what it
    // pushed), or none.
    template <typename Screen> Screen* menuScreen()
    {
        return dynamic_cast<Screen*>(
            firstMenu([](LViewController& menu) { return dynamic_cast<Screen*>(&menu) != nullptr; }));
    }

    // A finger down and up again at the window point.
    void tapAt(CGPoint point);
    // A finger on an object `accept` takes, where a tap picks it in the current state, the
    // town scrolled to it when none is in view (and then a little below or above it).
    // False, with `nothingToTap` told, when there is none.
    bool tapObject(const char* what, const std::function<bool(QVIsoObject&)>& accept);
    // The town scrolled so that the first object `accept` takes stands `shift` points above
    // the middle of the view.
    void centerOn(const std::function<bool(QVIsoObject&)>& accept, float shift);
    // tapObject on a building (not an expansion plot) whose identifier starts with `prefix`.
    bool tapBuilding(const char* what, const char* prefix);
    // A building (not an expansion plot) whose identifier starts with `prefix`.
    static bool buildingWithPrefix(QVIsoObject& object, const char* prefix);

    // Whether a tap at the window point reaches the town: off the HUD.
    virtual bool reachesTown(CGPoint at);
    // What a tap that found no object does: says `line`.
    virtual void nothingToTap(const std::string& line) { say(line); }

    QVTownViewController& m_town;

private:
    LViewController* firstMenu(const std::function<bool(LViewController&)>& accept);
    // A window point where a tap lands on an object `accept` takes, found the way touches are
    // picked (window point, world point, the object hit there), the nearest the middle first.
    bool windowPointOn(const std::function<bool(QVIsoObject&)>& accept, CGPoint& point, QVIsoObject*& found);

    float m_bottomMargin;
};

} // namespace toolsupport
