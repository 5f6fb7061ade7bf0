#pragma once

// A node that emits short-lived particles at a steady rate and moves, colours,
// sizes and turns each of them over its life. This class holds the emitter's
// settings, the particle records and the simulation; its renderers
// (CCParticleSystemQuad, CCParticleSystemPoint) write the live particles' vertices
// through updateQuadWithParticle_newPosition, upload them in postStep and draw them.
//
// Two emitter modes: gravity (a start velocity pushed by gravity plus a radial and a
// tangential acceleration) and radius (circling the origin while the radius changes).
// Every variance draws from the engine's random sequence (ccRandom.h), so a seeded
// run is repeatable.
//
// Particle files are outside data: a file that does not read, a count that is not a
// count, or a texture that does not decode is refused with a log line and gives no
// system; counts are capped at kCCParticleMaxCapacity.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/support/ccTypes.h"
#include "view/engine/textures/CCTexture2D.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Value;
}

enum CCParticleEmitterMode : int32_t {
    kCCParticleModeGravity = 0,
    kCCParticleModeRadius = 1,
};

enum tCCPositionType : int32_t {
    // Live particles keep their birth place in the world when the emitter moves.
    kCCPositionTypeFree = 0,
    // They keep their birth place relative to the emitter's parent.
    kCCPositionTypeRelative = 1,
    // They move with the emitter.
    kCCPositionTypeGrouped = 2,
};

inline constexpr float kCCParticleDurationInfinity = -1;
inline constexpr float kCCParticleStartSizeEqualToEndSize = -1;
inline constexpr float kCCParticleStartRadiusEqualToEndRadius = -1;

// The most particles one system holds: the quad renderer numbers vertices with 16-bit
// indices (4 per particle), and a file asking for more is capped here.
inline constexpr uint32_t kCCParticleMaxCapacity = 16384;

// One particle. Positions and sizes in pixels; angles in degrees unless stated.
struct sCCParticle {
    CGPoint position; // relative to emitOrigin
    float z = 0;
    CGPoint emitOrigin;
    ccColor4F color;
    ccColor4F colorDelta; // per second
    float size = 0;
    float sizeDelta = 0;
    float rotation = 0;
    float rotationDelta = 0;
    float timeToLive = 0; // seconds
    uint32_t atlasIndex = 0;
    struct {
        CGPoint velocity;
        float radialAccel = 0;
        float tangentialAccel = 0;
    } modeA; // gravity
    struct {
        float angle = 0; // radians
        float angularSpeed = 0; // radians per second
        float radius = 0;
        float radiusDelta = 0;
    } modeB; // radius
};

class CCParticleSystem : public CCNode {
public:
    // Creation. A system that cannot be made is none (logged).
    CCParticleSystem();
    ~CCParticleSystem() override;
    static Ref<CCParticleSystem> particleWithFile(const std::string& path);
    static Ref<CCParticleSystem> particleWithTotalParticles(uint32_t capacity);
    bool initWithFile(const std::string& path);
    bool initWithDictionary(const platform::Value& dictionary);
    virtual bool initWithTotalParticles(uint32_t capacity);
    // Without a capacity there is nothing to make: refused.
    virtual bool init();
    std::string description() const override;

    // Emission
    bool addParticle();
    void initParticle(sCCParticle& particle);
    void stopSystem();
    void resetSystem();
    bool isFull() const { return m_particleCount == m_totalParticles; }

    // Simulation (the scheduler calls update every frame)
    void update(ccTime dt) override;
    void updateWithNoTime() { update(0); }

    // Renderer hooks (empty here)
    virtual void updateQuadWithParticle_newPosition(sCCParticle& particle, CGPoint newPosition);
    virtual void postStep() { }

    // Texture and blending
    CCTexture2D* texture() const { return m_texture.get(); }
    virtual void setTexture(const Ref<CCTexture2D>& texture);
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }
    bool blendAdditive() const;
    void setBlendAdditive(bool additive);

    // Node changes the particles' geometry follows
    void setScale(float scale) override;
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;
    void setRotation(float degrees) override;

    // State (read-only)
    bool active() const { return m_active; }
    uint32_t particleCount() const { return m_particleCount; }
    uint32_t particleIdx() const { return m_particleIdx; }
    float elapsed() const { return m_elapsed; }
    float emitCounter() const { return m_emitCounter; }
    // The first particleCount() records are the live ones.
    const sCCParticle* particles() const { return m_particles.get(); }

    // Emitter settings
    float duration() const { return m_duration; }
    void setDuration(float seconds) { m_duration = seconds; }
    CGPoint sourcePosition() const { return m_sourcePosition; }
    void setSourcePosition(CGPoint position) { m_sourcePosition = position; }
    CGPoint posVar() const { return m_posVar; }
    void setPosVar(CGPoint variance) { m_posVar = variance; }
    float life() const { return m_life; }
    void setLife(float seconds) { m_life = seconds; }
    float lifeVar() const { return m_lifeVar; }
    void setLifeVar(float seconds) { m_lifeVar = seconds; }
    float angle() const { return m_angle; }
    void setAngle(float degrees) { m_angle = degrees; }
    float angleVar() const { return m_angleVar; }
    void setAngleVar(float degrees) { m_angleVar = degrees; }
    ccColor4F startColor() const { return m_startColor; }
    void setStartColor(ccColor4F color) { m_startColor = color; }
    ccColor4F startColorVar() const { return m_startColorVar; }
    void setStartColorVar(ccColor4F color) { m_startColorVar = color; }
    ccColor4F endColor() const { return m_endColor; }
    void setEndColor(ccColor4F color) { m_endColor = color; }
    ccColor4F endColorVar() const { return m_endColorVar; }
    void setEndColorVar(ccColor4F color) { m_endColorVar = color; }
    float startSize() const { return m_startSize; }
    virtual void setStartSize(float size) { m_startSize = size; }
    float startSizeVar() const { return m_startSizeVar; }
    void setStartSizeVar(float size) { m_startSizeVar = size; }
    float endSize() const { return m_endSize; }
    virtual void setEndSize(float size) { m_endSize = size; }
    float endSizeVar() const { return m_endSizeVar; }
    void setEndSizeVar(float size) { m_endSizeVar = size; }
    float startSpin() const { return m_startSpin; }
    virtual void setStartSpin(float degrees) { m_startSpin = degrees; }
    float startSpinVar() const { return m_startSpinVar; }
    virtual void setStartSpinVar(float degrees) { m_startSpinVar = degrees; }
    float endSpin() const { return m_endSpin; }
    virtual void setEndSpin(float degrees) { m_endSpin = degrees; }
    float endSpinVar() const { return m_endSpinVar; }
    virtual void setEndSpinVar(float degrees) { m_endSpinVar = degrees; }
    float emissionRate() const { return m_emissionRate; }
    void setEmissionRate(float perSecond) { m_emissionRate = perSecond; }
    uint32_t totalParticles() const { return m_totalParticles; }
    // Never above the capacity the records were made for (a programming error).
    void setTotalParticles(uint32_t total);
    tCCPositionType positionType() const { return m_positionType; }
    void setPositionType(tCCPositionType type) { m_positionType = type; }
    bool autoRemoveOnFinish() const { return m_autoRemoveOnFinish; }
    void setAutoRemoveOnFinish(bool remove) { m_autoRemoveOnFinish = remove; }
    int32_t emitterMode() const { return m_emitterMode; }
    void setEmitterMode(int32_t mode) { m_emitterMode = mode; }

    // Gravity mode only (asked in radius mode: a programming error)
    CGPoint gravity() const;
    void setGravity(CGPoint gravity);
    float speed() const;
    void setSpeed(float speed);
    float speedVar() const;
    void setSpeedVar(float speed);
    float tangentialAccel() const;
    void setTangentialAccel(float accel);
    float tangentialAccelVar() const;
    void setTangentialAccelVar(float accel);
    float radialAccel() const;
    void setRadialAccel(float accel);
    float radialAccelVar() const;
    void setRadialAccelVar(float accel);

    // Radius mode only (asked in gravity mode: a programming error)
    float startRadius() const;
    void setStartRadius(float radius);
    float startRadiusVar() const;
    void setStartRadiusVar(float radius);
    float endRadius() const;
    void setEndRadius(float radius);
    float endRadiusVar() const;
    void setEndRadiusVar(float radius);
    float rotatePerSecond() const;
    void setRotatePerSecond(float degrees);
    float rotatePerSecondVar() const;
    void setRotatePerSecondVar(float degrees);

protected:
    // The capacity the records were made for.
    uint32_t allocatedParticles() const { return m_allocatedParticles; }

private:
    bool loadTextureFromDictionary(const platform::Value& dictionary);
    void readGravityMode(const platform::Value& dictionary);
    void readRadiusMode(const platform::Value& dictionary);
    void assertGravityMode() const;
    void assertRadiusMode() const;
    void moveParticle(sCCParticle& particle, ccTime dt);

    struct GravityMode {
        CGPoint gravity;
        float speed = 0, speedVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
    };
    struct RadiusMode {
        float startRadius = 0, startRadiusVar = 0;
        float endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
    };

    bool m_active = true;
    float m_duration = 0;
    float m_elapsed = 0;
    CGPoint m_sourcePosition;
    CGPoint m_posVar;
    float m_angle = 0, m_angleVar = 0;
    int32_t m_emitterMode = kCCParticleModeGravity;
    GravityMode m_modeA;
    RadiusMode m_modeB;
    float m_startSize = 0, m_startSizeVar = 0, m_endSize = 0, m_endSizeVar = 0;
    float m_life = 0, m_lifeVar = 0;
    ccColor4F m_startColor, m_startColorVar, m_endColor, m_endColorVar;
    float m_startSpin = 0, m_startSpinVar = 0, m_endSpin = 0, m_endSpinVar = 0;
    std::unique_ptr<sCCParticle[]> m_particles;
    uint32_t m_allocatedParticles = 0;
    uint32_t m_totalParticles = 0;
    uint32_t m_particleCount = 0;
    float m_emissionRate = 0;
    float m_emitCounter = 0;
    Ref<CCTexture2D> m_texture;
    ccBlendFunc m_blendFunc;
    tCCPositionType m_positionType = kCCPositionTypeFree;
    bool m_autoRemoveOnFinish = false;
    uint32_t m_particleIdx = 0;
    // The node's scale or rotation changed since the last update (batch drawing reads it).
    bool m_transformSystemDirty = false;
};
