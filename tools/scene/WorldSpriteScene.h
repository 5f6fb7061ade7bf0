#pragma once

// qv-scene --world-sprites: a fixed town-like field of 300 world sprites (quads,
// diamonds and hexagons; three textures; four drawing tags) drawn through one
// batch pool, once in each sort mode (0: by layer, texture and depth under the
// depth test; 2: painter's order by pool layer and depth). Beside the field: two
// overlapping sprites whose front one differs between the modes, and a white
// sprite tinted (200, 100, 50) at opacity 128 with premultiplied colour. One
// sprite of the field is culled and one hidden: their cells stay empty. Writes
// "qv-scene-world-sprites-mode0.png" and "...-mode2.png" and prints, per mode,
// the sprites collected, the batches and the draw calls.

#include <filesystem>

int runWorldSpriteScene(const std::filesystem::path& output);
