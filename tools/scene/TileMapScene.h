#pragma once

// qv-scene --tilemaps: draws each sample tile map of content/maps (orthogonal,
// isometric, hexagonal) into "qv-scene-map-<orientation>.png"; on the orthogonal map one
// tile is changed and one taken out as a sprite and tinted, to show both paths.
// qv-scene --streak: a motion streak following a node that flies a loop, written as
// "qv-scene-streak-<frame>.png" for a few frames.
// qv-scene --progress: every progress-timer type (columns) at several percentages (rows)
// into "qv-scene-progress.png".

#include <filesystem>

int runTileMapScene(const std::filesystem::path& output);
int runStreakScene(const std::filesystem::path& output, int frames);
int runProgressScene(const std::filesystem::path& output);
