/*
 * Cuts the target into full-height columns and shifts each by a share of the window height that
 * grows with t. Start reads the window size; each update begins again from the original tiles, so
 * shifts don't add up.
 */
#include "view/engine/actions/CCSplitCols.h"

#include "view/engine/actions/ccGridEffects.h"
#include "view/engine/director/CCDirector.h"

Ref<CCSplitCols> CCSplitCols::actionWithCols_duration(int32_t cols, ccTime duration)
{
    Ref<CCSplitCols> action = makeRef<CCSplitCols>();
    action->initWithCols_duration(cols, duration);
    return action;
}

void CCSplitCols::initWithCols_duration(int32_t cols, ccTime duration)
{
    m_cols = cols;
    initWithSize_duration(ccg(cols, 1), duration);
}

void CCSplitCols::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    CCDirector* director = CCDirector::currentDirector();
    // Without a director the size is zero and the columns stay in place.
    m_winSize = director ? director->winSizeInPixels() : CGSizeZero;
}

void CCSplitCols::update(ccTime t)
{
    for (int32_t i = 0; i < m_gridSize.x; ++i) {
        ccQuad3 q = originalTile(ccg(i, 0));
        // With a height of 320 and t = 0.5, column 0 moves by -160 and column 1 by 160.
        float direction = i % 2 == 0 ? -1.0f : 1.0f;
        ccMoveTileCorners(q, 0, direction * m_winSize.height * t);
        setTile_coords(ccg(i, 0), q);
    }
}
