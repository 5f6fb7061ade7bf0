/*
 * Draws particles as GL point sprites from a CPU array mirrored in a GL buffer.
 * initWithTotalParticles makes both at full capacity; after that, each simulation step writes one
 * record per particle into the array, postStep uploads the written part and draw renders it. The
 * three share particleIdx(): it is the slot to write during the step, and the number of records to
 * upload and draw afterwards. The buffer is never resized, so that index must stay within the
 * capacity given at creation.
 */
#include "view/engine/particles/CCParticleSystemPoint.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

// Suits colours already multiplied by alpha. draw compares against this value and restores it, so
// it has to match the blend state in force between nodes.
constexpr ccBlendFunc kPointParticleDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

// Clamps before the cast because converting an out-of-range float to uint8_t is undefined. The
// fraction is dropped: 0.5 gives 127.5 and is stored as 127.
uint8_t pointParticleColorByte(float channel)
{
    return uint8_t(std::clamp(channel * 255.0f, 0.0f, 255.0f));
}

} // namespace

// Creation

CCParticleSystemPoint::~CCParticleSystemPoint()
{
    // The id stays 0 when initialisation failed before glGenBuffers.
    if (m_verticesID)
        glDeleteBuffers(1, &m_verticesID);
}

Ref<CCParticleSystemPoint> CCParticleSystemPoint::particleWithFile(const std::string& path)
{
    Ref<CCParticleSystemPoint> system = makeRef<CCParticleSystemPoint>();
    if (!system->initWithFile(path))
        return {};
    return system;
}

Ref<CCParticleSystemPoint> CCParticleSystemPoint::particleWithTotalParticles(uint32_t capacity)
{
    Ref<CCParticleSystemPoint> system = makeRef<CCParticleSystemPoint>();
    if (!system->initWithTotalParticles(capacity))
        return {};
    return system;
}

bool CCParticleSystemPoint::initWithTotalParticles(uint32_t capacity)
{
    if (!CCParticleSystem::initWithTotalParticles(capacity))
        return false;
    // A capacity of 0 still gets one record, so a null pointer can only mean that the allocation
    // failed.
    m_vertices.reset(new (std::nothrow) ccPointSprite[std::max(capacity, 1u)]());
    if (!m_vertices) {
        LLOG_ERROR(LogGroup::Particles, "engine: Particle system: not enough memory");
        // A scheduled update would otherwise write through the null m_vertices.
        unscheduleUpdate();
        return false;
    }
    glGenBuffers(1, &m_verticesID);
    glBindBuffer(GL_ARRAY_BUFFER, m_verticesID);
    // Reserves the full size once; postStep then replaces only the front of this storage.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccPointSprite) * capacity), m_vertices.get(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Settings points cannot show

void CCParticleSystemPoint::setStartSpin(float degrees)
{
    QV_ASSERT(degrees == 0, "PointParticleSystem doesn't support spinning");
    CCParticleSystem::setStartSpin(degrees);
}

void CCParticleSystemPoint::setStartSpinVar(float degrees)
{
    QV_ASSERT(degrees == 0, "PointParticleSystem doesn't support spinning");
    CCParticleSystem::setStartSpinVar(degrees);
}

void CCParticleSystemPoint::setEndSpin(float degrees)
{
    QV_ASSERT(degrees == 0, "PointParticleSystem doesn't support spinning");
    CCParticleSystem::setEndSpin(degrees);
}

void CCParticleSystemPoint::setEndSpinVar(float degrees)
{
    QV_ASSERT(degrees == 0, "PointParticleSystem doesn't support spinning");
    CCParticleSystem::setEndSpinVar(degrees);
}

void CCParticleSystemPoint::setStartSize(float size)
{
    QV_ASSERT(size >= 0 && size <= 64, "PointParticleSystem only supports 0 <= size <= 64");
    CCParticleSystem::setStartSize(size);
}

void CCParticleSystemPoint::setEndSize(float size)
{
    // -1 is let through as the marker for "same as the start size", although it lies outside the
    // range.
    QV_ASSERT(size == kCCParticleStartSizeEqualToEndSize || (size >= 0 && size <= 64),
        "PointParticleSystem only supports 0 <= size <= 64");
    CCParticleSystem::setEndSize(size);
}

// Renderer hooks

void CCParticleSystemPoint::updateQuadWithParticle_newPosition(sCCParticle& p, CGPoint newPosition)
{
    // The slot comes from particleIdx(), not from the particle, so live records stay packed from 0
    // without gaps.
    ccPointSprite& point = m_vertices[particleIdx()];
    point.pos = { newPosition.x, newPosition.y };
    point.color = { pointParticleColorByte(p.color.red), pointParticleColorByte(p.color.green),
        pointParticleColorByte(p.color.blue), pointParticleColorByte(p.color.alpha) };
    point.size = p.size;
}

void CCParticleSystemPoint::postStep()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_verticesID);
    // With 10 records written this sends 160 bytes; the stale records behind them stay as they
    // were.
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(ccPointSprite) * particleIdx()), m_vertices.get());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCParticleSystemPoint::draw()
{
    CCNode::draw();
    if (particleIdx() == 0)
        return;
    // GL_COORD_REPLACE_OES generates the texture coordinates across each point, and ccPointSprite
    // has none to offer. Left enabled, the array would still be read through whatever pointer was
    // set last.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, texture() ? texture()->name() : 0);
    glEnable(GL_POINT_SPRITE_OES);
    glTexEnvi(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, GL_TRUE);
    glBindBuffer(GL_ARRAY_BUFFER, m_verticesID);
    constexpr GLsizei stride = sizeof(ccPointSprite);
    // With a buffer bound, these pointer arguments are byte offsets into it: 0 for position, 8 for
    // colour, 12 for size.
    glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccPointSprite, pos)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(ccPointSprite, color)));
    glEnableClientState(GL_POINT_SIZE_ARRAY_OES);
    glPointSizePointerOES(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccPointSprite, size)));

    bool ownBlend = blendFunc() != kPointParticleDefaultBlend;
    if (ownBlend)
        glBlendFunc(blendFunc().src, blendFunc().dst);
    glDrawArrays(GL_POINTS, 0, GLsizei(particleIdx()));
    if (ownBlend)
        glBlendFunc(kPointParticleDefaultBlend.src, kPointParticleDefaultBlend.dst);

    // Undoes the state set above, so that nodes drawn later find no buffer bound, point sprites
    // off and the texture coordinate array on again.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_POINT_SIZE_ARRAY_OES);
    glDisable(GL_POINT_SPRITE_OES);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}
