#pragma once

// qv-scene --particles: every preset particle system, then one loaded from a particle
// property list (the sample "embers.plist" beside the tool's sources unless another is
// given), each run alone for a few seconds of virtual time at 60 frames a second from
// a fixed random seed. Writes "qv-scene-particles-<name>.png" (the last frame of each)
// into the output folder. The presets' texture "fire.png" is a soft dot the tool draws.

#include <filesystem>

int runParticleScene(const std::filesystem::path& output, const std::filesystem::path& particleFile, float seconds);
