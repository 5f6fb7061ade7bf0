#pragma once

// qv-scene --sprites: sprites from a sprite-frame list, drawn by themselves (left half)
// and through one batch node (right half), with a frame animation playing in each
// half. Writes "qv-scene-sprites-<frame>.png" for a few frames into the output folder.
// The sheet, its frame list and its animation list are drawn and written by the tool
// itself under the data root.

#include <filesystem>

int runSpriteScene(const std::filesystem::path& output, int frames);
