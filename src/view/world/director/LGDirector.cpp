/*
 * Supplies the frame hooks for matrix pushes and pops and for the pending block.
 */
#include "view/world/director/LGDirector.h"

#include "view/world/render/GLStateCache.h"

LGDirector* LGDirector::lorvexDirector()
{
    return static_cast<LGDirector*>(CCDirector::lorvexDirector(makeRef<LGDirector>()));
}

LGDirector* LGDirector::sharedLGDirector()
{
    return dynamic_cast<LGDirector*>(CCDirector::currentDirector());
}

void LGDirector::pushSceneMatrix()
{
    GL._glPushMatrix();
}

void LGDirector::popSceneMatrix()
{
    GL._glPopMatrix();
}

void LGDirector::didDrawScene()
{
    if (!m_afterDrawBlock)
        return;
    // Taken first: the block may ask for another one.
    std::function<void()> block = std::move(m_afterDrawBlock);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly; otherwise
    // the block might run again after the next frame.
    m_afterDrawBlock = nullptr;
    block();
}
