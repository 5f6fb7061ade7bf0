#pragma once

// What the GL view asks of its renderer: framebuffers sized to the view's drawable,
// bound for drawing, and the names of the buffers for presenting.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

#include <cstdint>

class EAGLContext;

class ESRenderer {
public:
    virtual ~ESRenderer() = default;

    // Sizes the buffers to a drawable of this many pixels; false when a framebuffer is incomplete.
    virtual bool resizeFromLayer(uint32_t pixelWidth, uint32_t pixelHeight) = 0;
    virtual void bindBuffersToLayer() = 0;
    virtual EAGLContext* context() const = 0;
    virtual CGSize backingSize() const = 0;
    virtual uint32_t colorRenderBuffer() const = 0;
    virtual uint32_t defaultFrameBuffer() const = 0;
    virtual uint32_t msaaFrameBuffer() const = 0;
    virtual uint32_t msaaColorBuffer() const = 0;
};
