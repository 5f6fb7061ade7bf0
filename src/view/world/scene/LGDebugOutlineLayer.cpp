/*
 * Draws debug lines over the world, using the highlight layer's polygon routine for every shape.
 * Each frame it draws the culling frames first, then walks the world's objects, drawing an
 * outline, collision boxes or both for those that pass the optional test. All lines are white and
 * at depth 0.
 */
#include "view/world/scene/LGDebugOutlineLayer.h"

#include "platform/gl/GL.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/render/GLStateCache.h"
#include "view/world/scene/LGHighlightLayer.h"

namespace {

const ccColor4B kDebugOutlineColor { 255, 255, 255, 255 };

void drawDebugOutlineRect(const CGRect& rect)
{
    // A null rectangle has an infinite origin, so it has no corners to draw.
    if (CGRectIsNull(rect))
        return;
    const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const CGPoint corners[4] = { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
    LGHighlightLayer::drawPolygonWithPoints_count_color_depth_shouldClose(corners, 4, kDebugOutlineColor, 0, true);
}

} // namespace

Ref<LGDebugOutlineLayer> LGDebugOutlineLayer::layerWithWorld(LGWorld* world)
{
    auto layer = makeRef<LGDebugOutlineLayer>();
    layer->initWithWorld(world);
    return layer;
}

void LGDebugOutlineLayer::draw()
{
    // The polygon routine does not set a width, so it is set here once for all the lines of the
    // pass.
    GL._glLineWidth(1.0f);
    if (!m_world)
        return;
    if (m_showCullingFrame) {
        drawDebugOutlineRect(m_world->visibleDrawingFrame());
        drawDebugOutlineRect(m_world->visibleAnimationsFrame());
    }
    if (!m_showOutlines && !m_showCollisionBoxes)
        return;
    const LGWorld::Objects objects = m_world->objects();
    for (const Ref<LGObject>& object : objects) {
        // The test filters outlines as well as collision boxes; the culling frames above are drawn
        // without it.
        if (m_displayCollisionBoxTest && !m_displayCollisionBoxTest(*object))
            continue;
        if (m_showOutlines)
            drawOutline(*object);
        if (m_showCollisionBoxes) {
            // Two boxes are drawn per object, the one the collision database holds and the one
            // from its world bounds, so a difference between them shows. Without a database only
            // the second appears.
            if (LGCollisionDatabase* database = m_world->collisionDB())
                drawAABB_at(database->aabbForObject(*object), CGPointZero);
            const CGRect bounds = object->worldBounds();
            // The far corner is inclusive: an origin of 10 and a width of 5 give a maximum of 14,
            // not 15.
            drawAABB_at(
                LGAABB { bounds.origin,
                    CGPointMake(bounds.origin.x + bounds.size.width - 1, bounds.origin.y + bounds.size.height - 1) },
                CGPointZero);
        }
    }
}

void LGDebugOutlineLayer::drawAABB_at(const LGAABB& box, CGPoint offset)
{
    // The corners go round the box in order, so that joining neighbours, and the last to the
    // first, draws its sides and no diagonal.
    const CGPoint points[4] = {
        { box.min.x + offset.x, box.min.y + offset.y },
        { box.min.x + offset.x, box.max.y + offset.y },
        { box.max.x + offset.x, box.max.y + offset.y },
        { box.max.x + offset.x, box.min.y + offset.y },
    };
    LGHighlightLayer::drawPolygonWithPoints_count_color_depth_shouldClose(points, 4, kDebugOutlineColor, 0, true);
}

std::vector<CGPoint> LGDebugOutlineLayer::outlinePointsForObject(LGObject& object)
{
    LGShape* outline = object.outline();
    if (!outline || outline->vertexCount() == 0)
        return {};
    const CGRect bounds = object.worldBounds();
    const float c = bounds.size.width / 2;
    // An object without a node is drawn unscaled.
    const float sx = object.node() ? object.node()->scaleX() : 1;
    const float sy = object.node() ? object.node()->scaleY() : 1;
    std::vector<CGPoint> points(outline->vertexCount());
    const CGPoint* vertices = outline->vertices();
    for (size_t i = 0; i < points.size(); ++i) {
        // In x the vertices are scaled about the middle of the bounds: with a width of 100 and a
        // scale of 2, vertex 50 stays 50 from the origin, while vertex 0 moves to -50.
        points[i] = CGPointMake(
            sx * vertices[i].x + bounds.origin.x + c * (1 - sx), sy * vertices[i].y + bounds.origin.y + c * (1 - sy));
    }
    return points;
}

void LGDebugOutlineLayer::drawOutline(LGObject& object)
{
    // The outline's own length: an outline of any number of vertices is drawn whole.
    const std::vector<CGPoint> points = outlinePointsForObject(object);
    if (points.empty())
        return;
    LGHighlightLayer::drawPolygonWithPoints_count_color_depth_shouldClose(
        points.data(), uint32_t(points.size()), kDebugOutlineColor, 0, true);
}
