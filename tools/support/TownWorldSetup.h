#pragma once

// The sample town as the probes and the town benchmarks show it: the sample pack's
// definitions, store and textures loaded as the game loads them, a new game whose town is
// laid out with streets, houses, businesses and trees, and the headless stage the screen
// probes show it on (the world director, the window and the town's controller).

#include "game/model/saved/QVSaveGame.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

#include <string>

class LGDirector;
class QVTownViewController;

#include <string>

namespace townworld {

// Loads the packed content in `contentDir` (definitions, store, texture catalog, frame data
// and frame animations); false (with a message) when it does not load.
bool loadContent(const std::string& contentDir, std::string& error);

// The art of the town's pets beyond the town's own: their rigs and their graphics; false
// (with a message) when it does not load.
bool loadWalkerArt(const std::string& contentDir, std::string& error);

// A new game in use whose town has streets that join, houses, businesses, a fountain and
// trees around the starting buildings (one house still being built).
Ref<QVSaveGame> sampleTown();

// A town of `buildings` buildings (houses, businesses, trees and roads) filling the grid
// row by row, for timing.
Ref<QVSaveGame> denseTown(int buildings);

// The pack's UI assets where the game's resource cache would have them, and the pack's string
// table as the shared one (a failure to read it is reported on stderr after `program`).
void useUIAssets(const char* program, const std::string& contentDir);

// The world director for a screen probe: its GL view with the pack's HD art at its own size
// (the phone's screen), then the packed content (and the pets' art with `walkerArt`): textures
// are sized by what the GL context allows, so the content loads once it exists. Null with a
// message when either fails (the director is ended then).
LGDirector* openTownDirector(const std::string& contentDir, bool walkerArt, std::string& error);
// Ends the director, drops the thread's GL context and empties the main run loop.
void closeTownDirector(LGDirector& director);

// A landscape window, key and visible, with the town's controller as its root: the saved
// town's buildings (and its pets, with `pets`) on the grid.
struct TownWindow {
    Ref<platform::Window> window;
    Ref<QVTownViewController> town;
};
TownWindow showTown(bool pets);
// Takes the town off its window, disposes of it and stops its world.
void dismissTown(const TownWindow& shown);

// What a picture holds, for the probes' reports: drawn pixels, or nothing.
std::string describePicture(const Ref<platform::Image>& image);

} // namespace townworld
