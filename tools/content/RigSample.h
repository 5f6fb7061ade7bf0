#pragma once

// The sample pack's pet rigs: the "quad" skeleton (ten bones) and the "bird" one
// (eight), each with its six behaviour animations, the graphics info that dresses
// them as a bunny, a cat or a bird with a shadow, and the bone-part art, drawn here
// from simple shapes into the frames the pack's texture list names.

#include "RigSetWriter.h"

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace content {

// "pets": quad_walk_fl, quad_sad_fl, quad_idle_fl, quad_dance_fl, quad_static_fl, quad_talk_fl,
// then the same six of the bird ("bird_walk_fl", ...).
RigSet samplePetRigSet();

// The "pets_gfx_info" object: graphics per look part, sets and the looks
// "bunny", "cat", "bird", "shadow" and "glowShadow".
platform::Value samplePetGfxInfo();

// Draws the pet rig's bone part named `frameName` (a graphics identifier of the
// looks: "bunny_body", "cat_ear", "bird_wing", "shadow", ...) into 8-bit RGBA pixels `textureWidth`
// wide, filling the rectangle at (x, y) of `width` × `height` pixels (rows from the
// top); none for a name that is not one of the parts.
using RigPartPainter = std::function<void(
    std::vector<uint8_t>& rgba, uint32_t textureWidth, uint32_t x, uint32_t y, uint32_t width, uint32_t height)>;
RigPartPainter samplePetRigPainter(const std::string& frameName);

} // namespace content
