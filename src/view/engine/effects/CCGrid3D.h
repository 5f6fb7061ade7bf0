#pragma once

// A grid drawn as one continuous sheet of (columns + 1) x (rows + 1) shared
// vertices, column-major, in pixels of the grid texture.

#include "view/engine/effects/CCGridBase.h"

#include <cstdint>
#include <vector>

class CCGrid3D : public CCGridBase {
public:
    static Ref<CCGrid3D> gridWithSize(ccGridSize size) { return CCGridBase::gridWithSize<CCGrid3D>(size); }

    // Positions must lie in 0..columns, 0..rows (not checked).
    ccVertex3F vertex(ccGridSize pos) const { return m_vertices[index(pos)]; }
    ccVertex3F originalVertex(ccGridSize pos) const { return m_originalVertices[index(pos)]; }
    void setVertex_vertex(ccGridSize pos, ccVertex3F vertex) { m_vertices[index(pos)] = vertex; }

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const std::vector<ccTex2F>& texCoordinates() const { return m_texCoordinates; }
    const std::vector<uint16_t>& indices() const { return m_indices; }

protected:
    bool meshFitsIndices(ccGridSize size) const override { return int64_t(size.x + 1) * int64_t(size.y + 1) <= 65536; }

private:
    size_t index(ccGridSize pos) const { return size_t(pos.x) * size_t(m_gridSize.y + 1) + size_t(pos.y); }

    std::vector<ccTex2F> m_texCoordinates;
    std::vector<ccVertex3F> m_vertices;
    std::vector<ccVertex3F> m_originalVertices;
    std::vector<uint16_t> m_indices;
};
