#pragma once

// The world's record of OpenGL ES 1.1 fixed-function state: capabilities,
// texture and buffer bindings, alpha, depth and blend functions, line width
// and current colour. A change that matches the record is not passed to GL.
//
// The record is only trusted inside a tracking pass. The engine's own drawing
// changes GL state directly, so `beginTracking` forgets everything and sets
// the world's standard state (blending on with (GL_ONE,
// GL_ONE_MINUS_SRC_ALPHA), depth test on with GL_LEQUAL); `endTracking` sets
// the standard state again, turns off every capability the pass turned on
// beyond it and 2D texturing, and forgets everything once more. Outside a pass nothing is recorded and
// every call reaches GL. A record that is not known (never set since the last
// forget) never skips a call. Each world drawing (a batch pool, a batch node)
// opens its own pass, so engine drawing between two of them cannot leave a
// stale record behind.
//
// Each thread has a cache of its own, for the context current on it: the main
// thread's for the GL view, another's for a context it made (an image generated
// off the main thread).

#include <cstdint>
#include <map>
#include <optional>

class GLStateCache {
public:
    // The calling thread's cache (the main thread's is never destroyed).
    static GLStateCache& shared();

    void enable(uint32_t capability);
    void disable(uint32_t capability);
    void setCapability(uint32_t capability, uint8_t on);
    void alphaFunc(uint32_t function, float reference);
    void depthFunc(uint32_t function);
    void blendFunc(uint32_t source, uint32_t destination);
    void lineWidth(float width);
    void color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void bindTexture(uint32_t target, uint32_t name);
    void bindBuffer(uint32_t target, uint32_t name);
    void pushMatrix();
    void popMatrix();

    // Issues nothing: records blending on with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA)
    // and forgets every other capability and every binding.
    void resetState();
    void beginTracking();
    void endTracking();
    // Every record becomes unknown.
    void forgetState();

    bool isTracking() const { return m_trackingDepth > 0; }
    // What the cache believes (none: unknown).
    std::optional<bool> recordedCapability(uint32_t capability) const;
    std::optional<uint32_t> recordedTexture(uint32_t target) const;

private:
    GLStateCache() = default;
    void setStandardState();

    std::map<uint32_t, uint8_t> m_capabilities;
    std::map<uint32_t, uint32_t> m_textures;
    std::map<uint32_t, uint32_t> m_buffers;
    std::optional<std::pair<uint32_t, float>> m_alphaFunc;
    std::optional<uint32_t> m_depthFunc;
    std::optional<std::pair<uint32_t, uint32_t>> m_blendFunc;
    std::optional<float> m_lineWidth;
    std::optional<uint32_t> m_color; // r | g << 8 | b << 16 | a << 24
    uint32_t m_trackingDepth = 0;
};

// The table of cached GL operations the world calls through (`GL._glEnable(...)`).
struct GLStateFunctions {
    void (*_glEnable)(uint32_t capability);
    void (*_glDisable)(uint32_t capability);
    void (*_glAlphaFunc)(uint32_t function, float reference);
    void (*_glDepthFunc)(uint32_t function);
    void (*_glBlendFunc)(uint32_t source, uint32_t destination);
    void (*_glLineWidth)(float width);
    void (*_glColor4ub)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void (*_glBindTexture)(uint32_t target, uint32_t name);
    void (*_glBindBuffer)(uint32_t target, uint32_t name);
    void (*_glPushMatrix)();
    void (*_glPopMatrix)();
    void (*unused)();
    void (*setCapability)(uint32_t capability, uint8_t on);
    void (*resetState)();
    void (*beginTracking)();
    void (*endTracking)();
};

extern const GLStateFunctions GL;
