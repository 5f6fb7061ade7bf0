/*
 * Filters GL state changes through a per-thread record. Each recorded setter compares its
 * arguments with the record and returns on a match; otherwise it calls GL and, while the tracking
 * depth is above zero, stores what it set. `beginTracking` and `endTracking` bracket a pass and
 * both forget the records, so outside a pass there is nothing to match and the calls go through.
 * The `GL` table at the end forwards plain function pointers to the cache of the calling thread.
 */
#include "view/world/render/GLStateCache.h"

#include "platform/foundation/MainThread.h"
#include "platform/gl/GL.h"

#include <memory>

GLStateCache& GLStateCache::shared()
{
    // One record per thread, as GL state belongs to the context current on a thread: a
    // picture drawn on another thread with a context of its own must neither read nor
    // disturb the main thread's record. The main thread's lives for the whole process
    // (GL state outlives any object that draws); another thread's goes with the thread.
    thread_local std::unique_ptr<GLStateCache> owned;
    // Serves both kinds of thread: on the main thread `owned` stays empty, so nothing deletes the
    // cache at thread exit; on another thread it points at what `owned` holds.
    thread_local GLStateCache* cache = nullptr;
    if (!cache) {
        if (platform::isMainThread()) {
            cache = new GLStateCache;
        } else {
            // The constructor is private, so the cache is made with new here; make_unique could
            // not reach it.
            owned.reset(new GLStateCache);
            cache = owned.get();
        }
    }
    return *cache;
}

void GLStateCache::enable(uint32_t capability)
{
    // A capability missing from the map is unknown and falls through to GL; a recorded 1 is needed
    // to skip the call.
    auto found = m_capabilities.find(capability);
    if (found != m_capabilities.end() && found->second)
        return;
    glEnable(capability);
    if (m_trackingDepth)
        m_capabilities[capability] = 1;
}

void GLStateCache::disable(uint32_t capability)
{
    // An unknown capability may be on in GL (the engine sets state directly), so the call goes through.
    auto found = m_capabilities.find(capability);
    if (found != m_capabilities.end() && !found->second)
        return;
    glDisable(capability);
    if (m_trackingDepth)
        m_capabilities[capability] = 0;
}

void GLStateCache::setCapability(uint32_t capability, uint8_t on)
{
    if (on)
        enable(capability);
    else
        disable(capability);
}

void GLStateCache::alphaFunc(uint32_t function, float reference)
{
    // The reference is compared exactly, so the slightest difference reaches GL. Function and
    // reference are one record, since GL sets them together.
    if (m_alphaFunc && m_alphaFunc->first == function && m_alphaFunc->second == reference)
        return;
    glAlphaFunc(function, reference);
    if (m_trackingDepth)
        m_alphaFunc = std::pair { function, reference };
}

void GLStateCache::depthFunc(uint32_t function)
{
    // An empty optional never equals a value, so an unknown function goes through without a
    // separate test.
    if (m_depthFunc == function)
        return;
    glDepthFunc(function);
    if (m_trackingDepth)
        m_depthFunc = function;
}

void GLStateCache::blendFunc(uint32_t source, uint32_t destination)
{
    if (m_blendFunc && m_blendFunc->first == source && m_blendFunc->second == destination)
        return;
    glBlendFunc(source, destination);
    if (m_trackingDepth)
        m_blendFunc = std::pair { source, destination };
}

void GLStateCache::lineWidth(float width)
{
    if (m_lineWidth == width)
        return;
    glLineWidth(width);
    if (m_trackingDepth)
        m_lineWidth = width;
}

void GLStateCache::color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // One word per colour makes the comparison a single test: (255, 128, 0, 255) packs to
    // 0xFF0080FF. The channels are widened before shifting so that alpha fits the top byte
    // unsigned.
    uint32_t packed = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    if (m_color == packed)
        return;
    glColor4ub(r, g, b, a);
    if (m_trackingDepth)
        m_color = packed;
}

void GLStateCache::bindTexture(uint32_t target, uint32_t name)
{
    // Bindings are recorded by target. Name 0 is recorded like any other, so unbinding twice in a
    // pass calls GL once.
    auto found = m_textures.find(target);
    if (found != m_textures.end() && found->second == name)
        return;
    glBindTexture(target, name);
    if (m_trackingDepth)
        m_textures[target] = name;
}

void GLStateCache::bindBuffer(uint32_t target, uint32_t name)
{
    auto found = m_buffers.find(target);
    if (found != m_buffers.end() && found->second == name)
        return;
    glBindBuffer(target, name);
    if (m_trackingDepth)
        m_buffers[target] = name;
}

// A push changes the stack even when repeated, so matrix calls are passed on and not recorded.
void GLStateCache::pushMatrix()
{
    glPushMatrix();
}

void GLStateCache::popMatrix()
{
    glPopMatrix();
}

void GLStateCache::resetState()
{
    m_capabilities.clear();
    m_textures.clear();
    m_buffers.clear();
    // Outside a pass the record has to stay empty: blending noted here would make a later `enable`
    // skip its GL call.
    if (!m_trackingDepth)
        return;
    m_capabilities[GL_BLEND] = 1;
    m_blendFunc = std::pair<uint32_t, uint32_t> { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
}

void GLStateCache::forgetState()
{
    m_capabilities.clear();
    m_textures.clear();
    m_buffers.clear();
    m_alphaFunc.reset();
    m_depthFunc.reset();
    m_blendFunc.reset();
    m_lineWidth.reset();
    m_color.reset();
}

void GLStateCache::setStandardState()
{
    enable(GL_BLEND);
    enable(GL_DEPTH_TEST);
    blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    depthFunc(GL_LEQUAL);
}

void GLStateCache::beginTracking()
{
    // The depth goes up first so that the standard state set below is recorded, and the forgetting
    // comes before it so that those calls really reach GL. A nested pass does the same and does
    // not inherit the outer pass's records.
    ++m_trackingDepth;
    forgetState();
    setStandardState();
}

void GLStateCache::endTracking()
{
    // Still inside the pass, so parts of the standard state that already match the record cost no
    // GL call. The loop below reads the capability records, which is why they are forgotten after
    // it and not before.
    setStandardState();
    // The engine draws on assuming 2D texturing and nothing else (the alpha test, above all).
    for (auto& [capability, on] : m_capabilities) {
        if (on && capability != GL_BLEND && capability != GL_DEPTH_TEST && capability != GL_TEXTURE_2D) {
            glDisable(capability);
            on = 0;
        }
    }
    forgetState();
    // An end without a begin leaves the depth at zero; wrapping below it would turn recording on
    // outside a pass.
    if (m_trackingDepth)
        --m_trackingDepth;
}

std::optional<bool> GLStateCache::recordedCapability(uint32_t capability) const
{
    auto found = m_capabilities.find(capability);
    if (found == m_capabilities.end())
        return std::nullopt;
    return found->second != 0;
}

std::optional<uint32_t> GLStateCache::recordedTexture(uint32_t target) const
{
    auto found = m_textures.find(target);
    if (found == m_textures.end())
        return std::nullopt;
    return found->second;
}

// Filled by position, so the entries must keep the order of the fields in GLStateFunctions; the
// null entry takes the place of `unused`. Each lambda looks the cache up at the call, so one table
// serves every thread.
const GLStateFunctions GL {
    [](uint32_t capability) { GLStateCache::shared().enable(capability); },
    [](uint32_t capability) { GLStateCache::shared().disable(capability); },
    [](uint32_t function, float reference) { GLStateCache::shared().alphaFunc(function, reference); },
    [](uint32_t function) { GLStateCache::shared().depthFunc(function); },
    [](uint32_t source, uint32_t destination) { GLStateCache::shared().blendFunc(source, destination); },
    [](float width) { GLStateCache::shared().lineWidth(width); },
    [](uint8_t r, uint8_t g, uint8_t b, uint8_t a) { GLStateCache::shared().color4ub(r, g, b, a); },
    [](uint32_t target, uint32_t name) { GLStateCache::shared().bindTexture(target, name); },
    [](uint32_t target, uint32_t name) { GLStateCache::shared().bindBuffer(target, name); },
    [] { GLStateCache::shared().pushMatrix(); },
    [] { GLStateCache::shared().popMatrix(); },
    nullptr,
    [](uint32_t capability, uint8_t on) { GLStateCache::shared().setCapability(capability, on); },
    [] { GLStateCache::shared().resetState(); },
    [] { GLStateCache::shared().beginTracking(); },
    [] { GLStateCache::shared().endTracking(); },
};
