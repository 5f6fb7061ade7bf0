/*
 * Cuts the target into full-width rows and shifts each by a share of the window width that grows
 * with t. Start reads the window size; each update begins again from the original tiles, so shifts
 * don't add up.
 */
#include "view/engine/actions/CCSplitRows.h"

#include "view/engine/actions/ccGridEffects.h"
#include "view/engine/director/CCDirector.h"

Ref<CCSplitRows> CCSplitRows::actionWithRows_duration(int32_t rows, ccTime duration)
{
    Ref<CCSplitRows> action = makeRef<CCSplitRows>();
    action->initWithRows_duration(rows, duration);
    return action;
}

void CCSplitRows::initWithRows_duration(int32_t rows, ccTime duration)
{
    m_rows = rows;
    initWithSize_duration(ccg(1, rows), duration);
}

void CCSplitRows::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    CCDirector* director = CCDirector::currentDirector();
    // Without a director the size is zero and the rows stay in place.
    m_winSize = director ? director->winSizeInPixels() : CGSizeZero;
}

void CCSplitRows::update(ccTime t)
{
    for (int32_t j = 0; j < m_gridSize.y; ++j) {
        ccQuad3 q = originalTile(ccg(0, j));
        // With a width of 480 and t = 0.5, row 0 moves by -240 and row 1 by 240.
        float direction = j % 2 == 0 ? -1.0f : 1.0f;
        ccMoveTileCorners(q, direction * m_winSize.width * t, 0);
        setTile_coords(ccg(0, j), q);
    }
}
