/*
 * Draws the running scene with its overlays inside a fixed set of GL states, and runs a one-time
 * block once a scene has been drawn.
 */
#include "world/director/LGDirector.h"

#include "engine/layers/CCScene.h"
#include "platform/gl/GL.h"
#include "world/render/GLStateCache.h"

namespace {
bool g_lgGLFollowsAutoRotation = false;
}

LGDirector* LGDirector::lorvexDirector()
{
    return static_cast<LGDirector*>(CCDirector::lorvexDirector(makeRef<LGDirector>()));
}

LGDirector* LGDirector::sharedLGDirector()
{
    // Gives null when there is no current director or it is of another class.
    return dynamic_cast<LGDirector*>(CCDirector::currentDirector());
}

bool LGDirector::supportsUIKitOpenGLAutoRotation()
{
    return g_lgGLFollowsAutoRotation;
}

void LGDirector::setSupportsUIKitOpenGLAutoRotation(bool supported)
{
    g_lgGLFollowsAutoRotation = supported;
}

void LGDirector::visitScene()
{
    GL._glPushMatrix();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    applyOrientation();
    // The local reference keeps the scene alive through its visit, even if the running scene is
    // replaced meanwhile.
    if (Ref<CCScene> scene = m_runningScene)
        scene->visit();
    if (Ref<CCNode> overlay = m_notificationNode)
        overlay->visit();
    if (m_displayFPS)
        showFPS();
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    GL._glPopMatrix();
}

void LGDirector::didDrawScene()
{
    if (!m_afterDrawBlock)
        return;
    // Taken first: the block may ask for another one.
    std::function<void()> block = std::move(m_afterDrawBlock);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly; otherwise
    // the block might run again.
    m_afterDrawBlock = nullptr;
    block();
}
