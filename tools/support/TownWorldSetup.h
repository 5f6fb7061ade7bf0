#pragma once

// The sample town as the probes and the town benchmarks show it: the sample pack's
// definitions, store and textures loaded as the game loads them, a new game whose town is
// laid out with streets, houses, businesses and trees, and the headless stage the screen
// probes show it on (the world director, the window and the town's controller).

#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class LGDirector;
class QVTownViewController;

namespace townworld {

// A packed (deflated) file of the pack, inflated.
platform::Expected<std::vector<uint8_t>> readInflated(const std::filesystem::path& file);

// The pack's game definitions, with the classes of the store's definitions and rewards
// registered first (the pack's buildings and level curve name rewards); false (with a
// message) when they do not load.
bool loadDefinitions(const std::string& contentDir, std::string& error);

// The pack's files as the textures' files (where the game's resource cache would have them)
// and the texture catalog `catalogName` of the pack; false (with a message) when it does not
// load.
bool loadTextureCatalog(const std::string& contentDir, const std::string& catalogName, std::string& error);

// Loads the packed content in `contentDir` (definitions, store, texture catalog, frame data
// and frame animations); false (with a message) when it does not load.
bool loadContent(const std::string& contentDir, std::string& error);

// A rig's animations and graphics as the game's loader reads them ("<rig>.rigAnimSet.gz" and
// "<rig>_gfx_info.json.gz": "pets", "trains"); false (with a message) when it does not load.
bool loadRigArt(const std::string& contentDir, const std::string& rig, std::string& error);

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
// Lets the saved game, the game timer and the store go, once the town shown is gone.
void forgetTown();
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

// How a screen probe plays over the town.
struct TownPlay {
    bool pets = false; // the saved town's pets on the grid too
    bool gameTimer = false; // the game's timer runs, as after loading (the town's state, countdowns)
    const char* traceIndent = ""; // before each line of the town's trace
};
// A screen probe's play over the saved town: every start-up popup off (the survey has run, no
// ads, absence, gifts or message), the town's trace printed, the town shown (and said so after
// `program`), `play` played over it and the town taken down again, its screen and HUD released
// while the probe still runs rather than at the thread's exit. `play`'s exit status.
int playOverTown(
    const char* program, const TownPlay& how, const std::function<int(platform::Window&, QVTownViewController&)>& play);

// What a picture holds, for the probes' reports: drawn pixels, or nothing.
std::string describePicture(const Ref<platform::Image>& image);

} // namespace townworld
