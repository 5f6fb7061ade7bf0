#pragma once

// Ready-made quad particle systems configured in code: fireworks, fire, sun, galaxy,
// flower, meteor, spiral, explosion, smoke, snow and rain. Each uses the texture
// "fire.png" from the texture cache and places itself by the director's window size.
// `node()` makes one of the preset's own capacity; `initWithTotalParticles` sets the
// preset's values on any capacity.

#include "view/engine/particles/CCParticleSystemQuad.h"

#include <cstdint>

// Declares one preset: its default capacity and its initialiser.
#define QV_DECLARE_PARTICLE_PRESET(Name, Capacity)                                                                     \
    class Name : public CCParticleSystemQuad {                                                                         \
    public:                                                                                                            \
        static constexpr uint32_t kDefaultCapacity = Capacity;                                                         \
        static Ref<Name> node();                                                                                       \
        bool init() override { return initWithTotalParticles(kDefaultCapacity); }                                      \
        bool initWithTotalParticles(uint32_t capacity) override;                                                       \
    }

QV_DECLARE_PARTICLE_PRESET(CCParticleFireworks, 1500);
QV_DECLARE_PARTICLE_PRESET(CCParticleFire, 250);
QV_DECLARE_PARTICLE_PRESET(CCParticleSun, 350);
QV_DECLARE_PARTICLE_PRESET(CCParticleGalaxy, 200);
QV_DECLARE_PARTICLE_PRESET(CCParticleFlower, 250);
QV_DECLARE_PARTICLE_PRESET(CCParticleMeteor, 150);
QV_DECLARE_PARTICLE_PRESET(CCParticleSpiral, 500);
QV_DECLARE_PARTICLE_PRESET(CCParticleExplosion, 700);
QV_DECLARE_PARTICLE_PRESET(CCParticleSmoke, 200);
QV_DECLARE_PARTICLE_PRESET(CCParticleSnow, 700);
QV_DECLARE_PARTICLE_PRESET(CCParticleRain, 1000);

#undef QV_DECLARE_PARTICLE_PRESET
