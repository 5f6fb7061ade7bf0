#pragma once

// The sample town as qv-townworld and the town benchmark show it: the sample pack's
// definitions, store and textures loaded as the game loads them, and a new game whose
// town is laid out with streets, houses, businesses and trees.

#include "game/model/saved/QVSaveGame.h"
#include "platform/graphics/Image.h"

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

// What a picture holds, for the probes' reports: drawn pixels, or nothing.
std::string describePicture(const Ref<platform::Image>& image);

} // namespace townworld
