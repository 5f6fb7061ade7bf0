/*
 * Outlines the grid footprint of each listed object with a four-cornered line in the object's
 * highlight colour. Each draw works the corners out again from the object's current grid bounds
 * and the world's tile size, so a moved object needs no update here. The polygon routine at the
 * end is static and shared with other drawing code; it converts points to pixels and switches the
 * GL arrays for plain lines, then switches them back. It leaves the line width to its caller.
 */
#include "view/world/scene/LGHighlightLayer.h"

#include "platform/gl/GL.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/render/GLStateCache.h"

#include <algorithm>

Ref<LGHighlightLayer> LGHighlightLayer::layerWithWorld(LGWorld* world)
{
    auto layer = makeRef<LGHighlightLayer>();
    layer->initWithWorld(world);
    return layer;
}

void LGHighlightLayer::initWithWorld(LGWorld* world)
{
    m_world = world;
    // The width is in pixels: a content scale of 2 gives 6. It is worked out once, here, so this
    // must run before drawing.
    m_lineWidth = 3 * CC_CONTENT_SCALE_FACTOR();
}

void LGHighlightLayer::addObjects(const std::vector<Ref<LGObject>>& objects)
{
    for (const Ref<LGObject>& object : objects) {
        // Empty references are dropped here, which lets draw() use every entry without a test. An
        // object added twice is listed, and drawn, twice.
        if (object)
            m_objects.push_back(object);
    }
}

void LGHighlightLayer::removeObject(LGObject& object)
{
    // Removes every entry for the object, so one call undoes repeated adds.
    std::erase_if(m_objects, [&](const Ref<LGObject>& held) { return held.get() == &object; });
}

void LGHighlightLayer::removeObjects(const std::vector<Ref<LGObject>>& objects)
{
    for (const Ref<LGObject>& object : objects) {
        if (object)
            removeObject(*object);
    }
}

void LGHighlightLayer::draw()
{
    if (m_objects.empty())
        return;
    GL._glLineWidth(m_lineWidth);
    // Drawing cannot change the list, but the objects are held for the pass all the same.
    const std::vector<Ref<LGObject>> objects = m_objects;
    for (const Ref<LGObject>& object : objects)
        drawHighlightForObject_color(*object, object->highlightColor());
}

std::vector<CGPoint> LGHighlightLayer::highlightPointsForObject(LGObject& object) const
{
    if (!m_world)
        return {};
    const CGRect cells = object.gridBounds();
    // A footprint without cells has no corner cells to outline.
    if (!(cells.size.width >= 1 && cells.size.height >= 1))
        return {};
    const CGSize tile = m_world->tileSize();
    const float halfW = tile.width / 2;
    const float halfH = tile.height / 2;
    const float lw = m_lineWidth;
    const float x = cells.origin.x;
    const float y = cells.origin.y;
    const float w = cells.size.width;
    const float h = cells.size.height;
    // The four corner cells of the footprint: for 2 by 2 cells at (4, 7), top is cell (5, 8),
    // right (5, 7), bottom (4, 7) and left (4, 8). The -1 is there because the size counts cells
    // and the last one is included.
    CGPoint top = m_world->worldPointFromGridPoint(CGPointMake(x + w - 1, y + h - 1));
    CGPoint right = m_world->worldPointFromGridPoint(CGPointMake(x + w - 1, y));
    CGPoint bottom = m_world->worldPointFromGridPoint(CGPointMake(x, y));
    CGPoint left = m_world->worldPointFromGridPoint(CGPointMake(x, y + h - 1));
    // Each point moves outward by half a tile plus half the line width. With a 64 by 32 tile and a
    // width of 6, top and bottom move 19 and left and right 35.
    top.y -= halfH + lw / 2;
    right.x += halfW + lw / 2;
    bottom.y += halfH + lw / 2;
    left.x -= halfW + lw / 2;
    return { top, right, bottom, left };
}

void LGHighlightLayer::drawHighlightForObject_color(LGObject& object, ccColor4B color)
{
    const std::vector<CGPoint> points = highlightPointsForObject(object);
    if (points.empty())
        return;
    // The small offset gives the outline a depth of its own, just below the object's, instead of
    // sharing it.
    drawPolygonWithPoints_count_color_depth_shouldClose(
        points.data(), uint32_t(points.size()), color, object.glDepth() - 0.1f, true);
}

void LGHighlightLayer::drawPolygonWithPoints_count_color_depth_shouldClose(
    const CGPoint* points, uint32_t count, ccColor4B color, float depth, bool close)
{
    if (!points || count == 0)
        return;
    const float scale = CC_CONTENT_SCALE_FACTOR();
    // Sized to the points given: any outline length fits.
    std::vector<GLfloat> vertices(size_t(count) * 3);
    for (uint32_t i = 0; i < count; ++i) {
        // Each vertex takes three floats: point (10, 20) at depth 1 and a scale of 2 becomes 20,
        // 40, 2.
        vertices[size_t(i) * 3] = points[i].x * scale;
        vertices[size_t(i) * 3 + 1] = points[i].y * scale;
        vertices[size_t(i) * 3 + 2] = depth * scale;
    }
    // The arrays and texturing the frame runs with, known on; then the ones lines must not use, off.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL._glEnable(GL_TEXTURE_2D);
    GL._glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // With the colour array off, GL takes this one colour for every vertex.
    GL._glColor4ub(color.r, color.g, color.b, color.a);
    // GL reads this memory when it draws, so the vector must stay alive and unchanged until the
    // next call returns.
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    // A loop adds the line from the last point back to the first: four points give four lines, a
    // strip only three.
    glDrawArrays(close ? GL_LINE_LOOP : GL_LINE_STRIP, 0, GLsizei(count));
    // Puts back what was switched off above, because the rest of the frame draws with colours and
    // textures.
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL._glEnable(GL_TEXTURE_2D);
}
