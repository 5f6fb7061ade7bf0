/*
 * Fills one process-wide table of framebuffer-object entry points by asking glProcAddress for each
 * extension name, and tells callers which groups of them are there. The first call of
 * glFramebufferFunctions builds the table and later calls read it. The two predicates test the
 * pointers that one kind of target needs, so a caller asks them, or tests the single pointer it
 * uses, before calling through the table.
 */
#include "platform/gl/GLFramebuffer.h"

namespace platform {

namespace {

// F has to be the pointer type that belongs to the named function: the cast checks nothing, and a
// mismatched pair would be called with the wrong signature.
template <typename F> F lookUp(const char* name)
{
    return reinterpret_cast<F>(glProcAddress(name));
}

} // namespace

bool GLFramebufferFunctions::hasRenderbufferTargets() const
{
    return genFramebuffers && bindFramebuffer && deleteFramebuffers && genRenderbuffers && bindRenderbuffer
        && deleteRenderbuffers && renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus;
}

bool GLFramebufferFunctions::hasTextureTargets() const
{
    // Without framebufferTexture2D a frame can still live in renderbuffers, hence two separate
    // answers from one table.
    return genFramebuffers && bindFramebuffer && deleteFramebuffers && framebufferTexture2D && checkFramebufferStatus;
}

const GLFramebufferFunctions& glFramebufferFunctions()
{
    // A local static is initialised once even when several threads arrive together, so the table
    // needs no lock.
    static const GLFramebufferFunctions functions = [] {
        GLFramebufferFunctions f;
        f.genFramebuffers = lookUp<PFNGLGENFRAMEBUFFERSOESPROC>("glGenFramebuffersOES");
        f.bindFramebuffer = lookUp<PFNGLBINDFRAMEBUFFEROESPROC>("glBindFramebufferOES");
        f.deleteFramebuffers = lookUp<PFNGLDELETEFRAMEBUFFERSOESPROC>("glDeleteFramebuffersOES");
        f.genRenderbuffers = lookUp<PFNGLGENRENDERBUFFERSOESPROC>("glGenRenderbuffersOES");
        f.bindRenderbuffer = lookUp<PFNGLBINDRENDERBUFFEROESPROC>("glBindRenderbufferOES");
        f.deleteRenderbuffers = lookUp<PFNGLDELETERENDERBUFFERSOESPROC>("glDeleteRenderbuffersOES");
        f.renderbufferStorage = lookUp<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorageOES");
        f.framebufferRenderbuffer = lookUp<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>("glFramebufferRenderbufferOES");
        f.framebufferTexture2D = lookUp<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>("glFramebufferTexture2DOES");
        f.checkFramebufferStatus = lookUp<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>("glCheckFramebufferStatusOES");
        f.getRenderbufferParameteriv
            = lookUp<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>("glGetRenderbufferParameterivOES");
        f.renderbufferStorageMultisample
            = lookUp<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>("glRenderbufferStorageMultisampleAPPLE");
        f.resolveMultisampleFramebuffer
            = lookUp<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>("glResolveMultisampleFramebufferAPPLE");
        f.discardFramebuffer = lookUp<PFNGLDISCARDFRAMEBUFFEREXTPROC>("glDiscardFramebufferEXT");
        return f;
    }();
    return functions;
}

} // namespace platform
