/*
 * Builds and draws a grid as one sheet whose neighbouring cells share corner vertices. The base
 * class calls calculateVertexPoints once the size, step and texture are set, and again when the
 * flip changes, which puts moved vertices back on the flat grid. Effects then move m_vertices,
 * while blit draws them with unchanging texture coordinates and indices.
 */
#include "view/engine/effects/CCGrid3D.h"

#include "platform/gl/GL.h"
#include "view/engine/textures/CCTexture2D.h"

#include <algorithm>

void CCGrid3D::calculateVertexPoints()
{
    const int32_t gx = m_gridSize.x, gy = m_gridSize.y;
    const float width = float(m_texture->pixelsWide());
    const float height = float(m_texture->pixelsHigh());
    const float contentHeight = m_texture->contentSizeInPixels().height;
    const size_t count = size_t(gx + 1) * size_t(gy + 1);
    m_vertices.assign(count, {});
    m_texCoordinates.assign(count, {});
    // Two triangles of three indices for each cell.
    m_indices.assign(size_t(gx) * size_t(gy) * 6, 0);
    for (int32_t x = 0; x < gx; ++x) {
        for (int32_t y = 0; y < gy; ++y) {
            float x1 = float(x) * m_step.x, x2 = x1 + m_step.x;
            float y1 = float(y) * m_step.y, y2 = y1 + m_step.y;
            // Vertices run column by column. In a 2 x 3 grid, cell (1, 2) has a = 6, b = 10, c =
            // 11 and d = 7. meshFitsIndices caps the sheet at 65536 vertices, so these casts lose
            // nothing.
            auto a = uint16_t(x * (gy + 1) + y);
            auto b = uint16_t((x + 1) * (gy + 1) + y);
            auto c = uint16_t(b + 1);
            auto d = uint16_t(a + 1);
            // Cells are stored row by row, unlike the vertices; the order affects only which cell
            // is drawn first.
            uint16_t* cell = &m_indices[size_t(x + y * gx) * 6];
            const uint16_t order[6] = { a, b, d, b, c, d };
            std::copy(order, order + 6, cell);
            const uint16_t corners[4] = { a, b, c, d };
            const ccVertex3F places[4] = { { x1, y1, 0 }, { x2, y1, 0 }, { x2, y2, 0 }, { x1, y2, 0 } };
            for (int k = 0; k < 4; ++k) {
                m_vertices[corners[k]] = places[k];
                // A flipped picture is mirrored within its content, not the whole texture: with
                // content 320 high in a 512 texture, y = 0 maps to 320 / 512 = 0.625.
                float v = m_isTextureFlipped ? contentHeight - places[k].y : places[k].y;
                m_texCoordinates[corners[k]] = { places[k].x / width, v / height };
            }
        }
    }
    m_originalVertices = m_vertices;
}

void CCGrid3D::blit()
{
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m_texCoordinates.data());
    glDrawElements(GL_TRIANGLES, GLsizei(m_indices.size()), GL_UNSIGNED_SHORT, m_indices.data());
    glEnableClientState(GL_COLOR_ARRAY);
}

// Makes the current shape the new starting shape, using up one count per call, so an effect that
// follows continues from it.
void CCGrid3D::reuse()
{
    if (m_reuseGrid <= 0)
        return;
    m_originalVertices = m_vertices;
    --m_reuseGrid;
}
