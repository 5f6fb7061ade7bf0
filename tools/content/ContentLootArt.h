#pragma once

// The sample pack's loot: the world icons rewards drop into the town ("Loot_Coin",
// "Loot_Gem", "Loot_XP", "Loot_Pet", "Loot_Tree", frames of the town's texture), and the
// coin burst shown where loot is picked up: "coin_explosion.plist" (a gravity emitter
// that fires once) with its spark picture "coin_spark.png", written into the bundle.

#include "RigSample.h"

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace content {

// None for a frame that is not a loot icon.
RigPartPainter sampleLootPainter(const std::string& frameName);

} // namespace content

namespace ContentLootArt {

inline constexpr const char* kCoinExplosionFile = "coin_explosion.plist";

// Writes the burst's files into `bundleDir`; returns the file names written.
platform::Expected<std::vector<std::string>> writeBundleFiles(const std::filesystem::path& bundleDir);

// The celebration screens' pictures (balloons, the title ribbon, star rows, the sun, the
// hands, the boards) and the level popup's panels, as UI assets of the pack
// ("ui_assets/NAME.png" and "ui_assets-hd/NAME.png").
std::vector<std::string> uiAssetNames();
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentLootArt
