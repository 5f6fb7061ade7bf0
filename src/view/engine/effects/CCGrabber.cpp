#include "view/engine/effects/CCGrabber.h"

#include "platform/gl/GL.h"

namespace {

struct GrabberFramebufferCalls {
    using GenNames = void (*)(GLsizei, GLuint*);
    using DeleteNames = void (*)(GLsizei, const GLuint*);
    using Bind = void (*)(GLenum, GLuint);
    using Attach = void (*)(GLenum, GLenum, GLenum, GLuint, GLint);
    using Status = GLenum (*)(GLenum);

    GenNames genFramebuffers = reinterpret_cast<GenNames>(platform::glProcAddress("glGenFramebuffersOES"));
    DeleteNames deleteFramebuffers = reinterpret_cast<DeleteNames>(platform::glProcAddress("glDeleteFramebuffersOES"));
    Bind bindFramebuffer = reinterpret_cast<Bind>(platform::glProcAddress("glBindFramebufferOES"));
    Attach framebufferTexture2D = reinterpret_cast<Attach>(platform::glProcAddress("glFramebufferTexture2DOES"));
    Status checkFramebufferStatus = reinterpret_cast<Status>(platform::glProcAddress("glCheckFramebufferStatusOES"));

    static const GrabberFramebufferCalls& get()
    {
        static const GrabberFramebufferCalls calls; // GL entry points do not change within a process
        return calls;
    }
};

int32_t grabberFramebufferBinding()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
    return binding;
}

bool grabberHasFramebuffers()
{
    const GrabberFramebufferCalls& gl = GrabberFramebufferCalls::get();
    return gl.genFramebuffers && gl.bindFramebuffer && gl.deleteFramebuffers && gl.framebufferTexture2D
        && gl.checkFramebufferStatus;
}

} // namespace

CCGrabber::CCGrabber()
{
    if (grabberHasFramebuffers())
        GrabberFramebufferCalls::get().genFramebuffers(1, &m_fbo);
}

CCGrabber::~CCGrabber()
{
    if (m_fbo)
        GrabberFramebufferCalls::get().deleteFramebuffers(1, &m_fbo);
}

platform::Expected<void> CCGrabber::grab(CCTexture2D& texture)
{
    if (!m_fbo)
        return platform::Error("Frame Grabber", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", "No framebuffer objects" } }));
    const GrabberFramebufferCalls& gl = GrabberFramebufferCalls::get();
    m_oldFBO = grabberFramebufferBinding();
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_fbo);
    gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture.name(), 0);
    GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(m_oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
        return platform::Error("Frame Grabber", int64_t(status),
            platform::Value::dictionary({ { "NSLocalizedDescription", "Could not attach texture to framebuffer" } }));
    return {};
}

void CCGrabber::beforeRender(CCTexture2D*)
{
    m_oldFBO = grabberFramebufferBinding();
    GrabberFramebufferCalls::get().bindFramebuffer(GL_FRAMEBUFFER_OES, m_fbo);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D*)
{
    GrabberFramebufferCalls::get().bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(m_oldFBO));
}
