/*
 * Builds and draws a grid whose tiles each own four vertices, so moving one tile leaves its
 * neighbours in place. Positions, texture coordinates and indices are laid out together in
 * calculateVertexPoints; effects then replace whole quads, and blit draws the current ones with
 * the texture coordinates unchanged, so each tile carries its piece of the picture along.
 */
#include "view/engine/effects/CCTiledGrid3D.h"

#include "platform/gl/GL.h"
#include "view/engine/textures/CCTexture2D.h"

#include <algorithm>

void CCTiledGrid3D::calculateVertexPoints()
{
    const int32_t gx = m_gridSize.x, gy = m_gridSize.y;
    const float width = float(m_texture->pixelsWide());
    const float height = float(m_texture->pixelsHigh());
    const float contentHeight = m_texture->contentSizeInPixels().height;
    const size_t tiles = size_t(gx) * size_t(gy);
    m_vertices.assign(tiles, {});
    m_texCoordinates.assign(tiles * 4, {});
    m_indices.assign(tiles * 6, 0);
    // Mirrors within the content height but divides by the full texture height, since the content
    // may fill only part of the texture.
    auto texV = [&](float y) { return (m_isTextureFlipped ? contentHeight - y : y) / height; };
    for (int32_t x = 0; x < gx; ++x) {
        for (int32_t y = 0; y < gy; ++y) {
            // Must match index(): with 3 rows, tile (1, 2) is number 5 and its texture coordinates
            // start at 20.
            size_t tile = size_t(x) * size_t(gy) + size_t(y);
            float x1 = float(x) * m_step.x, x2 = x1 + m_step.x;
            float y1 = float(y) * m_step.y, y2 = y1 + m_step.y;
            // The corners go left to right, lower y first. The texture coordinates below and the
            // triangles depend on this order.
            m_vertices[tile] = { { x1, y1, 0 }, { x2, y1, 0 }, { x1, y2, 0 }, { x2, y2, 0 } };
            ccTex2F* coords = &m_texCoordinates[tile * 4];
            coords[0] = { x1 / width, texV(y1) };
            coords[1] = { x2 / width, texV(y1) };
            coords[2] = { x1 / width, texV(y2) };
            coords[3] = { x2 / width, texV(y2) };
        }
    }
    for (size_t k = 0; k < tiles; ++k) {
        // Tile 2 has base 8 and the triangles 8, 9, 10 and 9, 10, 11, which share the diagonal.
        // meshFitsIndices allows at most 65536 vertices, so the last index still fits 16 bits.
        auto base = uint16_t(4 * k);
        const uint16_t order[6] = { base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 1),
            uint16_t(base + 2), uint16_t(base + 3) };
        std::copy(order, order + 6, &m_indices[k * 6]);
    }
    m_originalVertices = m_vertices;
}

void CCTiledGrid3D::blit()
{
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m_texCoordinates.data());
    glDrawElements(GL_TRIANGLES, GLsizei(m_indices.size()), GL_UNSIGNED_SHORT, m_indices.data());
    glEnableClientState(GL_COLOR_ARRAY);
}

// Takes the tiles as they now stand for the originals, once per count; at zero the originals stay
// untouched.
void CCTiledGrid3D::reuse()
{
    if (m_reuseGrid <= 0)
        return;
    m_originalVertices = m_vertices;
    --m_reuseGrid;
}
