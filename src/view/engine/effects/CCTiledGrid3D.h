#pragma once

// A grid drawn as columns x rows separate quads (tiles), column-major, that
// effects may move apart; in pixels of the grid texture.

#include "view/engine/effects/CCGridBase.h"

#include <cstdint>
#include <vector>

class CCTiledGrid3D : public CCGridBase {
public:
    static Ref<CCTiledGrid3D> gridWithSize(ccGridSize size) { return CCGridBase::gridWithSize<CCTiledGrid3D>(size); }

    // Positions must lie in 0..columns - 1, 0..rows - 1 (not checked).
    ccQuad3 tile(ccGridSize pos) const { return m_vertices[index(pos)]; }
    ccQuad3 originalTile(ccGridSize pos) const { return m_originalVertices[index(pos)]; }
    void setTile_coords(ccGridSize pos, const ccQuad3& coords) { m_vertices[index(pos)] = coords; }

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // Four per tile, corners in tile order.
    const std::vector<ccTex2F>& texCoordinates() const { return m_texCoordinates; }
    const std::vector<uint16_t>& indices() const { return m_indices; }

protected:
    bool meshFitsIndices(ccGridSize size) const override { return 4 * int64_t(size.x) * int64_t(size.y) <= 65536; }

private:
    size_t index(ccGridSize pos) const { return size_t(pos.x) * size_t(m_gridSize.y) + size_t(pos.y); }

    std::vector<ccTex2F> m_texCoordinates;
    std::vector<ccQuad3> m_vertices;
    std::vector<ccQuad3> m_originalVertices;
    std::vector<uint16_t> m_indices;
};
