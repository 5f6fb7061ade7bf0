/*
 * Draws each particle as a textured quad of two triangles. Texture coordinates and indices are
 * filled in ahead of time for the whole capacity, so a simulation step only rewrites colours and
 * corner positions in m_quads. postStep then copies the written quads to the GL buffer and draw
 * renders them through the client-side index array. particleIdx() ties these together: the slot
 * being written during a step, the number of quads to upload and draw after it.
 */
#include "view/engine/particles/CCParticleSystemQuad.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "view/engine/sprites/CCSpriteFrame.h"
#include "view/engine/support/ccMacros.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace {

constexpr ccBlendFunc kQuadParticleDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

// Colours run past 0..1 by rounding over a particle's life; keep the byte in range.
uint8_t quadParticleColorByte(float channel)
{
    return uint8_t(std::clamp(channel * 255.0f, 0.0f, 255.0f));
}

// No texture maps to name 0, so two missing textures compare as equal and drawing without one
// binds 0.
uint32_t quadParticleTextureName(const CCTexture2D* texture)
{
    return texture ? texture->name() : 0;
}

} // namespace

// Creation

CCParticleSystemQuad::~CCParticleSystemQuad()
{
    if (m_quadsID)
        glDeleteBuffers(1, &m_quadsID);
}

Ref<CCParticleSystemQuad> CCParticleSystemQuad::particleWithFile(const std::string& path)
{
    Ref<CCParticleSystemQuad> system = makeRef<CCParticleSystemQuad>();
    if (!system->initWithFile(path))
        return {};
    return system;
}

Ref<CCParticleSystemQuad> CCParticleSystemQuad::particleWithTotalParticles(uint32_t capacity)
{
    Ref<CCParticleSystemQuad> system = makeRef<CCParticleSystemQuad>();
    if (!system->initWithTotalParticles(capacity))
        return {};
    return system;
}

bool CCParticleSystemQuad::initWithTotalParticles(uint32_t capacity)
{
    if (!CCParticleSystem::initWithTotalParticles(capacity))
        return false;
    // At least one slot, so a null array can only mean a failed allocation, even for a capacity of
    // 0.
    size_t slots = std::max(capacity, 1u);
    m_quads.reset(new (std::nothrow) ccV3F_C4B_T2F_Quad[slots]());
    m_indices.reset(new (std::nothrow) uint16_t[slots * 6]());
    // Either array is useless without the other, so both are released. The update is unscheduled
    // because it would write through the null m_quads.
    if (!m_quads || !m_indices) {
        LLOG_ERROR(LogGroup::Particles, "engine: Particle system: not enough memory");
        m_quads.reset();
        m_indices.reset();
        unscheduleUpdate();
        return false;
    }
    // Must follow the allocation, since it returns early while m_quads is null, and precede
    // glBufferData, which uploads the coordinates it writes.
    initTexCoordsWithRect(CGRectZero);
    initIndices();
    glGenBuffers(1, &m_quadsID);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadsID);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * capacity), m_quads.get(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void CCParticleSystemQuad::initIndices()
{
    // Two triangles per quad, sharing the edge between its second and third vertex. Quad 1 has
    // base 4 and gets 4, 5, 6 and 7, 6, 5. With kCCParticleMaxCapacity quads the last base is
    // 65532 and the highest index 65535, the largest a uint16_t holds; one more quad would wrap to
    // 0.
    for (uint32_t i = 0; i < allocatedParticles(); ++i) {
        auto base = uint16_t(i * 4);
        uint16_t* index = &m_indices[size_t(i) * 6];
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    }
}

// Texture

void CCParticleSystemQuad::initTexCoordsWithRect(const CGRect& rect)
{
    // The rect is kept even when there is nothing to write yet. The size checks below also prevent
    // a division by zero.
    m_textureRect = rect;
    CCTexture2D* tex = texture();
    if (!tex || !m_quads || tex->pixelsWide() == 0 || tex->pixelsHigh() == 0)
        return;
    // The rect is in points and the texture size in pixels, hence the scale. With scale 2, a rect
    // at x 16 of width 32 in a texture 128 pixels wide gives left 32/128 = 0.25 and right 0.25 +
    // 64/128 = 0.75.
    const float s = CC_CONTENT_SCALE_FACTOR();
    const float wide = float(tex->pixelsWide());
    const float high = float(tex->pixelsHigh());
    float left = rect.origin.x * s / wide;
    float top = rect.origin.y * s / high; // texture rows run downwards from v = 0
    float right = left + rect.size.width * s / wide;
    float bottom = top + rect.size.height * s / high;
    // Covers every slot, not just the live ones, because the per-particle writes never touch
    // texCoords. The new values reach GL with the next postStep that uploads those quads.
    for (uint32_t i = 0; i < allocatedParticles(); ++i) {
        ccV3F_C4B_T2F_Quad& quad = m_quads[i];
        quad.tl.texCoords = { left, top };
        quad.bl.texCoords = { left, bottom };
        quad.tr.texCoords = { right, top };
        quad.br.texCoords = { right, bottom };
    }
}

void CCParticleSystemQuad::setTexture_withRect(const Ref<CCTexture2D>& tex, const CGRect& rect)
{
    // Calls the base version by name: the override of setTexture leads back here and would recurse
    // without end. When the GL name is unchanged only the rect is applied.
    if (quadParticleTextureName(tex.get()) != quadParticleTextureName(texture()))
        CCParticleSystem::setTexture(tex);
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::setTexture(const Ref<CCTexture2D>& tex)
{
    // Selects the whole texture; with none, the rect is empty.
    CGSize size = tex ? tex->contentSize() : CGSizeZero;
    setTexture_withRect(tex, CGRectMake(0, 0, size.width, size.height));
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame& frame)
{
    // Each quad is centred on its particle, which leaves nowhere to apply a frame's offset.
    QV_ASSERT(frame.offsetInPixels().x == 0 && frame.offsetInPixels().y == 0,
        "QuadParticle only supports SpriteFrames with no offsets");
    if (quadParticleTextureName(frame.texture()) != quadParticleTextureName(texture()))
        setTexture_withRect(Ref<CCTexture2D>(frame.texture()), frame.rect());
}

// Renderer hooks

void CCParticleSystemQuad::updateQuadWithParticle_newPosition(sCCParticle& p, CGPoint newPosition)
{
    // Writes the slot at particleIdx(), so the live quads stay packed at the front. Vertex z is
    // left as it is.
    ccV3F_C4B_T2F_Quad& quad = m_quads[particleIdx()];
    ccColor4B color { quadParticleColorByte(p.color.red), quadParticleColorByte(p.color.green),
        quadParticleColorByte(p.color.blue), quadParticleColorByte(p.color.alpha) };
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;

    const float h = p.size / 2;
    const float x = newPosition.x, y = newPosition.y;
    // Each corner is turned about the particle's centre. At 90 degrees c is 0 and n is -1, so the
    // top right corner (h, h) lands at (h, -h), a clockwise quarter turn.
    if (p.rotation != 0) {
        // Positive rotation turns clockwise, as for every node.
        float r = -CC_DEGREES_TO_RADIANS(p.rotation);
        float c = std::cos(r), n = std::sin(r);
        auto corner = [&](float xi, float yj, ccVertex3F& v) {
            v.x = x + xi * c - yj * n;
            v.y = y + xi * n + yj * c;
        };
        corner(-h, -h, quad.bl.vertices);
        corner(h, -h, quad.br.vertices);
        corner(h, h, quad.tr.vertices);
        corner(-h, h, quad.tl.vertices);
        return;
    }
    // Same result as the rotated path with c = 1 and n = 0, without the trigonometry.
    quad.bl.vertices.x = x - h;
    quad.bl.vertices.y = y - h;
    quad.br.vertices.x = x + h;
    quad.br.vertices.y = y - h;
    quad.tl.vertices.x = x - h;
    quad.tl.vertices.y = y + h;
    quad.tr.vertices.x = x + h;
    quad.tr.vertices.y = y + h;
}

void CCParticleSystemQuad::postStep()
{
    // Only the quads written this update: the live particles drawn next.
    glBindBuffer(GL_ARRAY_BUFFER, m_quadsID);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * particleIdx()), m_quads.get());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::draw()
{
    CCNode::draw();
    glBindTexture(GL_TEXTURE_2D, quadParticleTextureName(texture()));
    glBindBuffer(GL_ARRAY_BUFFER, m_quadsID);
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // The bound buffer makes these arguments byte offsets. The indices stay in client memory, so
    // no element array buffer may be bound when drawing.
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, colors)));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, texCoords)));

    // Blend state is touched only when it differs from the default, and is put back after the draw
    // call for the nodes that follow.
    bool ownBlend = blendFunc() != kQuadParticleDefaultBlend;
    if (ownBlend)
        glBlendFunc(blendFunc().src, blendFunc().dst);
    // The quads written by the last update; fewer than the live particles only when the
    // node was made visible after an update that skipped them (they show next frame).
    glDrawElements(GL_TRIANGLES, GLsizei(particleIdx() * 6), GL_UNSIGNED_SHORT, m_indices.get());
    if (ownBlend)
        glBlendFunc(kQuadParticleDefaultBlend.src, kQuadParticleDefaultBlend.dst);
    // While a buffer stays bound, later code passing client memory addresses to the gl pointer
    // calls would have them taken as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
