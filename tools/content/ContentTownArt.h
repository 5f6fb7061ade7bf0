#pragma once

// The sample pack's town pictures: houses, businesses, landmarks, decorations, roads that
// join their neighbours, construction sites, the Hoplins, the parallax backdrop (sky,
// hills, the grass island the town stands on) and the effects hung on the buildings (the
// poof, builders' dust, the ready sparkle, the fountain's water, the sale sign, the
// station's train). Every building is drawn on its isometric footprint (a cell is 100 x 50
// pixels in the HD textures) with the footprint's origin cell centred on the frame's
// middle, where a world sprite's default anchor puts the object's position.

#include "RigSample.h"

#include <string>
#include <vector>

namespace content {

// None for a frame that is not one of the town's pictures.
RigPartPainter sampleTownPainter(const std::string& frameName);

// What the frame data says of a town picture drawn `width` x `height` HD pixels: its anchor's
// height (the effects hang by the point they are drawn around; the rest are held in their
// middle) and, for a building, where effects hang on it: "attach_top" over its top for the
// tasks' dust and sparkle, and the fountain's "attach_water", the station's "attach_train"
// and the expansion plot's "attach_ForSale". Fractions of the frame, y up from its bottom.
struct TownAttachPoint {
    std::string name;
    float x;
    float y;
};
struct TownFrameData {
    double anchorY = 0.5;
    std::vector<TownAttachPoint> attachPoints;
};
TownFrameData sampleTownFrameData(const std::string& frameName, uint32_t width, uint32_t height);

} // namespace content
