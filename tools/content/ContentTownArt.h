#pragma once

// The sample pack's town pictures: houses, businesses, landmarks, decorations, roads that
// join their neighbours, construction sites, the Hoplins, and the parallax backdrop (sky,
// hills, the grass island the town stands on). Every building is drawn on its isometric
// footprint (a cell is 100 x 50 pixels in the HD textures) with the footprint's origin
// cell centred on the frame's middle, where a world sprite's default anchor puts the
// object's position.

#include "RigSample.h"

#include <string>

namespace content {

// None for a frame that is not one of the town's pictures.
RigPartPainter sampleTownPainter(const std::string& frameName);

} // namespace content
