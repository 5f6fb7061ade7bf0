/*
 * Finds things in the town the way a finger would and taps them. tapObject() searches window
 * points for one where the current state picks an accepted object, scrolls the town through
 * centerOn() when there is none, and queues the touches with tapAt(). The touches are played
 * later, as the base player's time moves on, so a successful search says nothing yet about what
 * the tap did. Objects are told apart by dynamic casts and by the identifiers of their
 * definitions; the menu helpers walk the town's menu layers in the same read-only manner.
 */
#include "TownScriptPlayer.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include <cmath>

namespace toolsupport {

std::string identifierOf(QVBuildingModel* building)
{
    Ref<QVBuildingDef> definition = building ? building->buildingDef() : Ref<QVBuildingDef>();
    return definition ? definition->definitionIdentifier() : std::string("?");
}

std::string describe(QVIsoObject& object)
{
    std::string name = "an object";
    if (auto* building = dynamic_cast<QVBuildingIsoObject*>(&object))
        name = identifierOf(building->building());
    else if (auto* pet = dynamic_cast<QVPetIsoObject*>(&object))
        name = pet->pet() && pet->pet()->petDef() ? pet->pet()->petDef()->definitionIdentifier() : "a pet";
    return platform::stringWithFormat(
        "%@ at %.0f,%.0f", name, double(object.gridLocation().x), double(object.gridLocation().y));
}

TownScriptPlayer::TownScriptPlayer(const char* program, CCDirectorIOS& director, platform::Window& window,
    QVTownViewController& town, std::string outDir, float bottomMargin)
    : ScriptPlayer(program, director, window, std::move(outDir))
    , m_town(town)
    , m_bottomMargin(bottomMargin)
{
}

LGWorld& TownScriptPlayer::world()
{
    return *m_town.isoViewController()->world();
}

QVIsoState* TownScriptPlayer::state()
{
    return m_town.currentState();
}

QVPetIsoObject* TownScriptPlayer::firstPet()
{
    for (const Ref<LGObject>& object : world().objects())
        if (auto* pet = dynamic_cast<QVPetIsoObject*>(object.get()); pet && pet->pet())
            return pet;
    return nullptr;
}

void TownScriptPlayer::wishForCottage(QVPetModel& pet)
{
    Ref<LGameDefinition> wish;
    // The test on `wish` makes the first cottage that yields a target win, though the loop runs on
    // to the end. Without one the pet's target is set to null.
    for (const Ref<LGObject>& object : world().objects())
        if (auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
            !wish && building && identifierOf(building->building()) == "house_cottage")
            wish = dynamicRefCast<LGameDefinition>(building->getDelightTargetDef());
    pet.setCurrentDelightTarget(wish);
}

LViewController* TownScriptPlayer::topMenu()
{
    LViewController* top = nullptr;
    // A later layer replaces an earlier one, so the last layer with a screen on its stack decides.
    // The loop after it then follows the last pushed screen at each level until one has pushed
    // nothing.
    for (const Ref<QVTownMenuViewController>& layer : m_town.townMenuVCs())
        if (!layer->menuStackVcArray().empty())
            top = layer->menuStackVcArray().back().get();
    while (top && !top->menuStackVcArray().empty())
        top = top->menuStackVcArray().back().get();
    return top;
}

LViewController* TownScriptPlayer::firstMenu(const std::function<bool(LViewController&)>& accept)
{
    // Goes through the layers in order and each stack from its oldest screen up. Screens pushed by
    // those screens themselves are not looked into, unlike in topMenu().
    for (const Ref<QVTownMenuViewController>& layer : m_town.townMenuVCs())
        for (const Ref<LViewController>& menu : layer->menuStackVcArray())
            if (accept(*menu))
                return menu.get();
    return nullptr;
}

void TownScriptPlayer::tapAt(CGPoint point)
{
    // Both touches go through the queue, so the lift comes about three frames of 1/60 s after the
    // press and the game sees them in separate frames. The script has to let that time pass.
    later(0, [this, point] { touch("down", 1, point); });
    later(0.05, [this, point] { touch("up", 1, point); });
}

bool TownScriptPlayer::reachesTown(CGPoint at)
{
    const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
    // In a window of 1024 x 768 with the default margin of 110, a point counts from 80 to 944
    // across and from 90 to 658 down, limits included.
    return at.x >= 80 && at.x <= w - 80 && at.y >= 90 && at.y <= h - m_bottomMargin;
}

bool TownScriptPlayer::windowPointOn(
    const std::function<bool(QVIsoObject&)>& accept, CGPoint& point, QVIsoObject*& found)
{
    QVIsoViewController& view = *m_town.isoViewController();
    const float w = m_window.bounds().size.width, h = m_window.bounds().size.height;
    // Rings around the middle, 6 points apart, with points about 6 apart along each ring: at
    // radius 60 the angle grows by 0.1, which gives 63 points. At radius 0 the step of 7 exceeds
    // the full circle, so the middle is tried once.
    for (float radius = 0; radius < w / 2; radius += 6) {
        for (float angle = 0; angle<6.283f; angle += radius> 0 ? 6 / radius : 7) {
            CGPoint at = CGPointMake(w / 2 + radius * std::cos(angle), h / 2 + radius * std::sin(angle));
            if (!reachesTown(at))
                continue;
            // What a tap there picks in the current state.
            QVIsoState* current = state();
            if (!current)
                return false;
            // The pick reads the point stored in the state, so it must be set before each query.
            // The search therefore leaves the state's last touch point changed, even when it finds
            // nothing.
            current->updateLastWorldTouchPoint(view.worldPointForWindowPoint(at));
            QVIsoObject* object = current->isoObjectForLastTouchPt();
            if (object && accept(*object)) {
                point = at;
                found = object;
                return true;
            }
        }
    }
    return false;
}

void TownScriptPlayer::centerOn(const std::function<bool(QVIsoObject&)>& accept, float shift)
{
    for (const Ref<LGObject>& object : world().objects()) {
        auto* candidate = dynamic_cast<QVIsoObject*>(object.get());
        // The first match in the world's own order is taken, which need not be the nearest.
        // Without a match the view stays where it is.
        if (candidate && accept(*candidate)) {
            const CGPoint at = candidate->worldPosition();
            world().scene()->scrollLayer()->centerContentAtPoint(CGPointMake(at.x, at.y + shift));
            return;
        }
    }
}

bool TownScriptPlayer::tapObject(const char* what, const std::function<bool(QVIsoObject&)>& accept)
{
    CGPoint at;
    QVIsoObject* object = nullptr;
    for (float shift : { 0.0f, 110.0f, -110.0f }) {
        // The view is searched as it stands before any scrolling, so an object that can already be
        // tapped leaves the town where it was.
        if (windowPointOn(accept, at, object))
            break;
        centerOn(accept, shift);
    }
    // `at` is filled in together with `object`, so it holds a point only past this check.
    if (!object) {
        nothingToTap(std::string("no ") + what + " to tap");
        return false;
    }
    say(platform::stringWithFormat("tap %@ (window %.0f,%.0f)", describe(*object), double(at.x), double(at.y)));
    tapAt(at);
    return true;
}

bool TownScriptPlayer::tapBuilding(const char* what, const char* prefix)
{
    return tapObject(what, [prefix](QVIsoObject& object) { return buildingWithPrefix(object, prefix); });
}

bool TownScriptPlayer::buildingWithPrefix(QVIsoObject& object, const char* prefix)
{
    auto* building = dynamic_cast<QVBuildingIsoObject*>(&object);
    // An expansion plot also passes the cast to a building, hence the second cast to keep it out.
    // The prefix "house_" takes both house_cottage and house_pip_dream.
    return building && !dynamic_cast<QVExpansionBuildingIsoObject*>(building)
        && identifierOf(building->building()).starts_with(prefix);
}

} // namespace toolsupport
