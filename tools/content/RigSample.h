#pragma once

// The sample pack's pet rig: the "quad" skeleton (ten bones) with its six
// behaviour animations, the graphics info that dresses it as a bunny or a cat with
// a shadow, and the bone-part art, drawn here from simple shapes.

#include "CatalogWriter.h"
#include "RigSetWriter.h"

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// "pets": quad_walk_fl, quad_sad_fl, quad_idle_fl, quad_dance_fl, quad_static_fl, quad_talk_fl.
RigSet samplePetRigSet();

// The "pets_gfx_info" object: graphics per look part, sets and the looks
// "bunny", "cat", "shadow" and "glowShadow".
platform::Value samplePetGfxInfo();

// One texture of bone parts (8-bit RGBA, rows from the top) and its frames, named
// as the graphics identifiers; `scale` 2 for the "-hd" folder.
struct RigArtTexture {
    CatalogTexture texture;
    std::vector<CatalogFrame> frames;
    std::vector<uint8_t> rgba;
};
RigArtTexture samplePetRigArt(const std::string& textureName, int scale);

} // namespace content
