#pragma once

// A particle renderer that draws every particle as one GL point sprite: no rotation,
// sizes up to 64 pixels. Each frame the live particles' points are uploaded with one
// sub-data call and drawn with one call.

#include "view/engine/particles/CCParticleSystem.h"

#include <cstdint>
#include <memory>
#include <string>

// One particle as a point sprite: 16 bytes, colour at byte 8, size at byte 12.
struct ccPointSprite {
    ccVertex2F pos;
    ccColor4B color;
    float size = 0; // pixels
};
static_assert(sizeof(ccPointSprite) == 16, "point sprites are read with a stride of 16 bytes");

class CCParticleSystemPoint : public CCParticleSystem {
public:
    // Creation (none when the file is refused or the arrays cannot be had)
    CCParticleSystemPoint() = default;
    ~CCParticleSystemPoint() override;
    static Ref<CCParticleSystemPoint> particleWithFile(const std::string& path);
    static Ref<CCParticleSystemPoint> particleWithTotalParticles(uint32_t capacity);
    bool initWithTotalParticles(uint32_t capacity) override;

    // Points cannot turn, and GL points are at most 64 pixels: other values are
    // programming errors (an end size of -1 keeps the start size).
    void setStartSpin(float degrees) override;
    void setStartSpinVar(float degrees) override;
    void setEndSpin(float degrees) override;
    void setEndSpinVar(float degrees) override;
    void setStartSize(float size) override;
    void setEndSize(float size) override;

    const ccPointSprite* vertices() const { return m_vertices.get(); }
    uint32_t verticesID() const { return m_verticesID; }

    // Renderer hooks
    void updateQuadWithParticle_newPosition(sCCParticle& particle, CGPoint newPosition) override;
    void postStep() override;
    void draw() override;

private:
    std::unique_ptr<ccPointSprite[]> m_vertices;
    uint32_t m_verticesID = 0;
};
