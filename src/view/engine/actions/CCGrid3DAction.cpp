/*
 * Makes the mesh for the target and gives subclasses access to its vertices.
 * CCGridAction::startWithTarget calls grid() only when there is no grid to reuse.
 */
#include "view/engine/actions/CCGrid3DAction.h"

#include "view/engine/nodes/CCNode.h"

Ref<CCGridBase> CCGrid3DAction::grid()
{
    return CCGrid3D::gridWithSize(m_gridSize);
}

Ref<CCAction> CCGrid3DAction::copyWithZone() const
{
    return ccGridActionWithSize<CCGrid3DAction>(m_gridSize, m_duration);
}

bool CCGrid3DAction::isGridOfKind(const CCGridBase& grid) const
{
    // A grid of another kind fails here, and startWithTarget then refuses to reuse it.
    return dynamic_cast<const CCGrid3D*>(&grid) != nullptr;
}

CCGrid3D* CCGrid3DAction::targetGrid() const
{
    // Null without a target, without a grid or with another kind of grid, so callers must check.
    return m_target ? dynamic_cast<CCGrid3D*>(m_target->grid()) : nullptr;
}

ccVertex3F CCGrid3DAction::vertex(ccGridSize pos) const
{
    CCGrid3D* grid = targetGrid();
    return grid ? grid->vertex(pos) : ccVertex3F {};
}

ccVertex3F CCGrid3DAction::originalVertex(ccGridSize pos) const
{
    CCGrid3D* grid = targetGrid();
    return grid ? grid->originalVertex(pos) : ccVertex3F {};
}

void CCGrid3DAction::setVertex_vertex(ccGridSize pos, ccVertex3F vertex)
{
    if (CCGrid3D* grid = targetGrid())
        grid->setVertex_vertex(pos, vertex);
}
