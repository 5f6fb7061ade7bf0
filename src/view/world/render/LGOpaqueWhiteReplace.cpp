/*
 * Switches texturing from GL_MODULATE to GL_REPLACE when the vertices allow it and switches back
 * on destruction, so the object has to live until its draw call is issued.
 */
#include "view/world/render/LGOpaqueWhiteReplace.h"

#include "platform/gl/GL.h"

#include <algorithm>

LGOpaqueWhiteReplace::LGOpaqueWhiteReplace(const ccV3F_C4B_T2F* begin, const ccV3F_C4B_T2F* end)
{
    if (!glIsEnabled(GL_TEXTURE_2D) || !std::all_of(begin, end, [](const ccV3F_C4B_T2F& v) {
            return v.colors.r == 255 && v.colors.g == 255 && v.colors.b == 255 && v.colors.a == 255;
        }))
        return;
    // Only GL_MODULATE is replaced, so the destructor can restore it without storing a mode.
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    if (mode != GL_MODULATE)
        return;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    m_replaced = true;
}

LGOpaqueWhiteReplace::~LGOpaqueWhiteReplace()
{
    if (m_replaced)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
