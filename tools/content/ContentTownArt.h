#pragma once

// The sample pack's town pictures: houses, businesses, landmarks, decorations, roads that
// join their neighbours, construction sites, the Hoplins, the parallax backdrop (sky,
// hills, the grass island the town stands on) and the effects hung on the buildings (the
// poof, builders' dust, the ready sparkle, the fountain's water, the sale sign, the
// station's train). Every building is drawn on its isometric footprint (a cell is 100 x 50
// pixels in the HD textures) with the footprint's origin cell centred on the frame's
// middle, where a world sprite's default anchor puts the object's position.

#include "RigSample.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// None for a frame that is not one of the town's pictures.
RigPartPainter sampleTownPainter(const std::string& frameName);

// What the frame data says of a town picture drawn `width` x `height` HD pixels: the part of
// it the frame keeps, its anchor (the effects hang by the point they are drawn around; the rest are held in their
// middle) and, for a building, where effects hang on it: "attach_top" over its top for the
// tasks' dust and sparkle, and the fountain's "attach_water", the station's "attach_train"
// and the expansion plot's "attach_ForSale". Fractions of the kept frame, y up from its bottom.
struct TownAttachPoint {
    std::string name;
    float x;
    float y;
};
// The part of a town picture drawn `width` x `height` HD pixels that its frame keeps, in HD
// pixels from the top left. A building's frame is cut down around its art (the canvas it is
// drawn on leaves wide margins, and the game hangs its status bubble on the frame's top right
// corner), as much on the left as on the right, so the footprint's origin cell stays in the
// middle of the frame's width and a building turned by mirroring stays on its cells; sides
// and offsets are even, so the half-size textures cut the same picture. Other pictures keep
// their whole canvas.
struct TownPictureBox {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
TownPictureBox sampleTownPictureBox(const std::string& frameName, uint32_t width, uint32_t height);

struct TownFrameData {
    TownPictureBox box; // the frame kept of the canvas
    // Where the canvas's middle (a building's origin cell) falls in the kept frame, so the
    // building stands where it did on the whole canvas.
    double anchorX = 0.5;
    double anchorY = 0.5;
    std::vector<TownAttachPoint> attachPoints;
};
TownFrameData sampleTownFrameData(const std::string& frameName, uint32_t width, uint32_t height);

} // namespace content
