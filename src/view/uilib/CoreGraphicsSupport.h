#pragma once

// Drawing routines the frames, cells and tabs share: two-stop and many-stop gradients
// made from colours of any model, and rounded outlines (rectangles with some or all
// corners rounded, polygons with rounded corners). Coordinates are a view's (y down);
// polygon vertices go clockwise on screen, so every fillet centre lies inside.

#include "platform/graphics/Color.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"

#include <optional>
#include <vector>

// None for no colours, or when a colour is neither RGB nor grey. A missing colour is
// opaque black; a grey one becomes the RGB colour of its level. No locations: evenly spread.
Ref<platform::Gradient> createGradientWithColors(
    const std::vector<std::optional<platform::Color>>& colors, const std::vector<float>* locations = nullptr);
Ref<platform::Gradient> createGradientWithTwoColors(
    std::optional<platform::Color> startColor, std::optional<platform::Color> endColor);

struct RoundedCornerArc {
    platform::Point center;
    float startAngle = 0; // radians from +x towards +y, in [0, 2π)
    float endAngle = 0;
    platform::Point tangentToNext; // where the arc meets the edge to the next vertex
};
RoundedCornerArc computeRoundedCornerArc(
    platform::Point previous, platform::Point corner, platform::Point next, float radius);

// Rounding flags: none (or a list of another length) rounds every corner.
void addRoundedPolygonToPath(platform::Path& path, const std::vector<platform::Point>& vertices, float radius,
    const std::vector<bool>* flags = nullptr);
// Flags are top left, top right, bottom right, bottom left.
void addRoundedRectWithCornersToPath(
    platform::Path& path, const platform::Rect& rect, float radius, const std::vector<bool>* flags = nullptr);
// Four rounded corners, the subpath left open.
void addRoundedRectToPath(platform::Path& path, const platform::Rect& rect, float radius);
// A closed rounded rectangle added to the context's current path.
void addRoundedRectToContext(platform::GraphicsContext& context, const platform::Rect& rect, float radius);
