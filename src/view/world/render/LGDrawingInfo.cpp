/*
 * Keeps the table of drawing presets and answers lookups by tag. The table is built on the first
 * lookup and lives on, so the references handed out stay valid.
 */
#include "view/world/render/LGDrawingInfo.h"

#include <array>

namespace {

LGDrawingInfo makeDrawingPreset(bool alphaTest, bool depthTest, bool blend, bool opaque, uint8_t layer)
{
    LGDrawingInfo info;
    info.alphaTest = alphaTest;
    info.depthTest = depthTest;
    info.blend = blend;
    info.opaque = opaque;
    info.layer = layer;
    return info;
}

const std::array<LGDrawingInfo, kLGDrawingInfoTableCount>& drawingPresets()
{
    // A preset's position is its drawing tag, so inserting or reordering rows changes what
    // existing tags mean.
    static const std::array<LGDrawingInfo, kLGDrawingInfoTableCount> presets {
        makeDrawingPreset(false, false, false, false, 0),
        makeDrawingPreset(false, false, false, true, 1),
        makeDrawingPreset(false, false, true, false, 10),
        makeDrawingPreset(false, false, true, false, 20),
        makeDrawingPreset(false, false, true, false, 10),
        makeDrawingPreset(true, true, true, false, 100),
        makeDrawingPreset(true, true, true, false, 100),
        makeDrawingPreset(true, true, true, false, 100),
        makeDrawingPreset(true, true, true, false, 110),
        makeDrawingPreset(true, true, true, false, 200),
        makeDrawingPreset(true, true, true, false, 240),
        makeDrawingPreset(true, true, true, false, 250),
    };
    return presets;
}

} // namespace

bool LGDrawingInfoIsNull(const LGDrawingInfo& info)
{
    // Preset 0 meets this test. The blend factors take no part, so an info with factors alone
    // still counts as null.
    return info.layer == 0 && !info.alphaTest && !info.depthTest && !info.blend && !info.opaque
        && info.shaderKey.empty();
}

const LGDrawingInfo& LGDrawingInfoTable(uint32_t tag)
{
    const auto& presets = drawingPresets();
    // Tag 12, the first beyond the table, reads entry 7: alpha test, depth test and blending on,
    // layer 100.
    return presets[tag < kLGDrawingInfoTableCount ? tag : kLGDrawingTagDefault];
}
