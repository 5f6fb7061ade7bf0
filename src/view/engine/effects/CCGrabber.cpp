/*
 * Redirects drawing into a texture through a framebuffer of its own. After one successful grab,
 * each beforeRender needs its afterRender: the pair shares the saved framebuffer and scissor
 * state, so pairs on one grabber must not nest.
 */
#include "view/engine/effects/CCGrabber.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLFramebuffer.h"

namespace {

int32_t grabberFramebufferBinding()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
    return binding;
}

} // namespace

CCGrabber::CCGrabber()
{
    // Without texture targets the name stays 0, which grab reports as an error and the destructor
    // skips.
    if (platform::glFramebufferFunctions().hasTextureTargets())
        platform::glFramebufferFunctions().genFramebuffers(1, &m_fbo);
}

CCGrabber::~CCGrabber()
{
    if (m_fbo)
        platform::glFramebufferFunctions().deleteFramebuffers(1, &m_fbo);
}

platform::Expected<void> CCGrabber::grab(CCTexture2D& texture)
{
    if (!m_fbo)
        return platform::Error("Frame Grabber", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", "No framebuffer objects" } }));
    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    m_oldFBO = grabberFramebufferBinding();
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_fbo);
    gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture.name(), 0);
    GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    // The earlier framebuffer is bound again before the status is judged, so a failed grab leaves
    // the binding as it was.
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(m_oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
        return platform::Error("Frame Grabber", int64_t(status),
            platform::Value::dictionary({ { "NSLocalizedDescription", "Could not attach texture to framebuffer" } }));
    return {};
}

void CCGrabber::beforeRender(CCTexture2D*)
{
    m_oldFBO = grabberFramebufferBinding();
    // The grid's picture is grabbed whole, also in a frame redrawn in part.
    m_scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    // glClear obeys the scissor box, so the test must be off before the clear below.
    glDisable(GL_SCISSOR_TEST);
    platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, m_fbo);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D*)
{
    // The binding is restored first, then the scissor test if it was on.
    platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(m_oldFBO));
    if (m_scissorWasOn)
        glEnable(GL_SCISSOR_TEST);
}
