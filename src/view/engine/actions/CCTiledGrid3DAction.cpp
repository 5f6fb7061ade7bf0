/*
 * Gives tile effects their grid and their access to its tiles. Reads and writes go through
 * targetGrid, which looks the grid up on the target at each call, so a grid that is missing or of
 * another kind is handled in one place.
 */
#include "view/engine/actions/CCTiledGrid3DAction.h"

#include "view/engine/nodes/CCNode.h"

Ref<CCGridBase> CCTiledGrid3DAction::grid()
{
    return CCTiledGrid3D::gridWithSize(m_gridSize);
}

Ref<CCAction> CCTiledGrid3DAction::copyWithZone() const
{
    // Carries size and duration alone, so an effect with more settings needs its own override.
    return ccGridActionWithSize<CCTiledGrid3DAction>(m_gridSize, m_duration);
}

bool CCTiledGrid3DAction::isGridOfKind(const CCGridBase& grid) const
{
    // The cast also accepts classes derived from CCTiledGrid3D.
    return dynamic_cast<const CCTiledGrid3D*>(&grid) != nullptr;
}

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid() const
{
    // Casting a null grid gives null, so callers need just one check.
    return m_target ? dynamic_cast<CCTiledGrid3D*>(m_target->grid()) : nullptr;
}

ccQuad3 CCTiledGrid3DAction::tile(ccGridSize pos) const
{
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->tile(pos) : ccQuad3 {};
}

ccQuad3 CCTiledGrid3DAction::originalTile(ccGridSize pos) const
{
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->originalTile(pos) : ccQuad3 {};
}

void CCTiledGrid3DAction::setTile_coords(ccGridSize pos, const ccQuad3& coords)
{
    if (CCTiledGrid3D* grid = targetGrid())
        grid->setTile_coords(pos, coords);
}
