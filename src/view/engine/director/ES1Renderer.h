#pragma once

// The GL view's renderer: a default framebuffer with a colour renderbuffer (RGB565 or
// RGBA8), an optional depth buffer and an optional multisample framebuffer, all sized
// to the drawable. Every renderer made on a thread uses that thread's one context.

#include "view/engine/director/ESRenderer.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

class ES1Renderer : public platform::Object, public ESRenderer {
public:
    // The calling thread's shared context, made (and made current) on first use.
    // None when no GL context can be made on this machine.
    static EAGLContext* mainThreadContext();
    // The deepest depth format the driver gives with a stencil: the packed 24/8 buffer where it
    // has one (the views composited over the scene clip turned and rounded views with the
    // stencil), else 24-bit depth alone.
    static uint32_t depthFormatWithStencil();
    // A window installs its own context as the thread's before making views.
    static void setThreadContext(Ref<EAGLContext> context);
    // Drops the calling thread's context (tests, the end of a run).
    static void purgeThreadContext();

    // Creation; none when the context cannot be made current.
    static Ref<ES1Renderer> initWithDepthFormat_withPixelFormat_withSharegroup_withMultiSampling_withNumberOfSamples(
        uint32_t depthFormat, uint32_t pixelFormat, platform::Object* sharegroup, bool multiSampling, uint32_t samples);
    static Ref<ES1Renderer> initWithContext_depthFormat_pixelFormat_multiSampling_numberOfSamples(
        EAGLContext* context, uint32_t depthFormat, uint32_t pixelFormat, bool multiSampling, uint32_t samples);
    ES1Renderer(
        Ref<EAGLContext> context, uint32_t depthFormat, uint32_t pixelFormat, bool multiSampling, uint32_t samples);
    ~ES1Renderer() override;

    // ESRenderer
    bool resizeFromLayer(uint32_t pixelWidth, uint32_t pixelHeight) override;
    // An incomplete framebuffer raises "OpenGLFrameBufferBindException".
    void bindBuffersToLayer() override;
    EAGLContext* context() const override { return m_context.get(); }
    CGSize backingSize() const override { return CGSizeMake(float(m_backingWidth), float(m_backingHeight)); }
    uint32_t colorRenderBuffer() const override { return m_colorRenderbuffer; }
    uint32_t defaultFrameBuffer() const override { return m_defaultFramebuffer; }
    uint32_t msaaFrameBuffer() const override { return m_msaaFramebuffer; }
    uint32_t msaaColorBuffer() const override { return m_msaaColorbuffer; }

    uint32_t samplesToUse() const { return m_samplesToUse; }
    bool multiSampling() const { return m_multiSampling; }
    uint32_t depthFormat() const { return m_depthFormat; }
    uint32_t pixelFormat() const { return m_pixelFormat; }
    // The GL status of the last incomplete framebuffer (0 when none was).
    uint32_t lastFramebufferStatus() const { return m_lastFramebufferStatus; }

    std::string description() const override;

private:
    bool createBuffers();
    bool checkComplete(const char* which);

    int32_t m_backingWidth = 0;
    int32_t m_backingHeight = 0;
    uint32_t m_samplesToUse = 0;
    bool m_multiSampling = false;
    uint32_t m_depthFormat = 0;
    uint32_t m_pixelFormat = 0;
    uint32_t m_defaultFramebuffer = 0;
    uint32_t m_colorRenderbuffer = 0;
    uint32_t m_depthBuffer = 0;
    uint32_t m_msaaFramebuffer = 0;
    uint32_t m_msaaColorbuffer = 0;
    Ref<EAGLContext> m_context;
    bool m_shouldClearContext = false;
    uint32_t m_lastFramebufferStatus = 0;
};

// Prints a pending GL error as the engine does after set-up steps, and carries on.
void CHECK_GL_ERROR_DEBUG(const char* operation);
