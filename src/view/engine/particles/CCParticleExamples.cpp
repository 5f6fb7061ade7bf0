/*
 * Builds the preset particle systems from constant tables of emitter values. A preset's node()
 * runs init(), which passes the default capacity to initWithTotalParticles; that initialises the
 * quad system, copies one table into it through applyParticlePreset and finally runs the preset's
 * own adjustment. The order matters, because the base initialiser resets the mode and blending
 * that the table then sets, and the adjustment has to overwrite the duration or rate computed from
 * the table.
 */
#include "view/engine/particles/CCParticleExamples.h"

#include "view/engine/director/CCDirector.h"
#include "view/engine/textures/CCTextureCache.h"

namespace {

enum class PresetPlace { Centre, Fire, Smoke, Snow, Rain };
// AdditiveFirst differs from Additive only in being set before the texture rather than after it.
enum class PresetBlend { Normal, Additive, AdditiveFirst };

// One preset's values; variances are +-.
struct ParticlePresetValues {
    // The tables below fill these fields by position, so a field added or moved here shifts the
    // values in all of them.
    CGPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    PresetPlace place;
    float life, lifeVar;
    float startSize, startSizeVar;
    ccColor4F startColor, startColorVar;
    ccColor4F endColor, endColorVar;
    PresetBlend blend;
};

constexpr ccColor4F kPresetNoColor { 0, 0, 0, 0 };
// Black adds no light under additive blending, so additive presets ending in it fade out although
// its alpha is 1; the smoke preset blends normally and darkens instead.
constexpr ccColor4F kPresetBlack { 0, 0, 0, 1 };
constexpr ccColor4F kPresetHalfGrey { .5f, .5f, .5f, 1 };
constexpr ccColor4F kPresetOrange { .76f, .25f, .12f, 1 };

// Positions come from the window size at the moment of the call, so a later change of that size
// does not move the system.
void placeParticlePreset(CCParticleSystemQuad& system, PresetPlace place)
{
    CGSize w = CCDirector::sharedDirector()->winSize();
    switch (place) {
    case PresetPlace::Centre:
        system.setPosition(ccp(w.width / 2, w.height / 2));
        system.setPosVar(CGPointZero);
        break;
    case PresetPlace::Fire:
        system.setPosition(ccp(w.width / 2, 60));
        system.setPosVar(ccp(40, 20));
        break;
    case PresetPlace::Smoke:
        system.setPosition(ccp(w.width / 2, 0));
        system.setPosVar(ccp(20, 0));
        break;
    case PresetPlace::Snow:
        // Starts 10 above the top edge, so flakes drift into view. The variance of half the width
        // covers the whole edge: at a width of 480, x is 240 +- 240, or 0 to 480.
        system.setPosition(ccp(w.width / 2, w.height + 10));
        system.setPosVar(ccp(w.width / 2, 0));
        break;
    case PresetPlace::Rain:
        system.setPosition(ccp(w.width / 2, w.height));
        system.setPosVar(ccp(w.width / 2, 0));
        break;
    }
}

// The common part of every preset; the caller adjusts duration and rate afterwards.
void applyParticlePreset(CCParticleSystemQuad& system, const ParticlePresetValues& v, uint32_t capacity)
{
    system.setDuration(kCCParticleDurationInfinity);
    // Comes before the gravity, speed and acceleration setters, which assert that the system is in
    // gravity mode.
    system.setEmitterMode(kCCParticleModeGravity);
    system.setGravity(v.gravity);
    system.setSpeed(v.speed);
    system.setSpeedVar(v.speedVar);
    system.setRadialAccel(v.radialAccel);
    system.setRadialAccelVar(v.radialAccelVar);
    system.setTangentialAccel(v.tangentialAccel);
    system.setTangentialAccelVar(v.tangentialAccelVar);
    system.setAngle(v.angle);
    system.setAngleVar(v.angleVar);
    placeParticlePreset(system, v.place);
    system.setLife(v.life);
    system.setLifeVar(v.lifeVar);
    system.setStartSize(v.startSize);
    system.setStartSizeVar(v.startSizeVar);
    // Makes particles keep the size they were born with; the tables have no end size.
    system.setEndSize(kCCParticleStartSizeEqualToEndSize);
    // Emits a full capacity in one average life, so births and deaths balance near the limit: 250
    // fire particles living 3 seconds give about 83 a second. The table's life must not be zero.
    system.setEmissionRate(float(capacity) / v.life);
    system.setStartColor(v.startColor);
    system.setStartColorVar(v.startColorVar);
    system.setEndColor(v.endColor);
    system.setEndColorVar(v.endColorVar);
    // Additive blending chosen here survives setTexture in the base class, which replaces the
    // blending only while it is still the default.
    if (v.blend == PresetBlend::AdditiveFirst)
        system.setBlendAdditive(true);
    system.setTexture(CCTextureCache::sharedTextureCache()->addImage("fire.png"));
    // Normal blending has to wait for the texture, because setBlendAdditive(false) picks the
    // source factor by whether the texture has premultiplied alpha.
    if (v.blend != PresetBlend::AdditiveFirst)
        system.setBlendAdditive(v.blend == PresetBlend::Additive);
}

const ParticlePresetValues kFireworksValues { { 0, -90 }, 180, 50, 0, 0, 0, 0, 90, 20, PresetPlace::Centre, 3.5f, 1, 8,
    2, kPresetHalfGrey, { .5f, .5f, .5f, .1f }, { .1f, .1f, .1f, .2f }, { .1f, .1f, .1f, .2f }, PresetBlend::Normal };
const ParticlePresetValues kFireValues { { 0, 0 }, 60, 20, 0, 0, 0, 0, 90, 10, PresetPlace::Fire, 3, .25f, 54, 10,
    kPresetOrange, kPresetNoColor, kPresetBlack, kPresetNoColor, PresetBlend::Additive };
const ParticlePresetValues kSunValues { { 0, 0 }, 20, 5, 0, 0, 0, 0, 90, 360, PresetPlace::Centre, 1, .5f, 30, 10,
    kPresetOrange, kPresetNoColor, kPresetBlack, kPresetNoColor, PresetBlend::AdditiveFirst };
// The negative radial acceleration pulls particles back towards the origin while the tangential
// one pushes them sideways, which bends their paths into a swirl.
const ParticlePresetValues kGalaxyValues { { 0, 0 }, 60, 10, -80, 0, 80, 0, 90, 360, PresetPlace::Centre, 4, 1, 37, 10,
    { .12f, .25f, .76f, 1 }, kPresetNoColor, kPresetBlack, kPresetNoColor, PresetBlend::Additive };
const ParticlePresetValues kFlowerValues { { 0, 0 }, 80, 10, -60, 0, 15, 0, 90, 360, PresetPlace::Centre, 4, 1, 30, 10,
    kPresetHalfGrey, { .5f, .5f, .5f, .5f }, kPresetBlack, kPresetNoColor, PresetBlend::Additive };
const ParticlePresetValues kMeteorValues { { -200, 200 }, 15, 5, 0, 0, 0, 0, 90, 360, PresetPlace::Centre, 2, 1, 60, 10,
    { .2f, .4f, .7f, 1 }, { 0, 0, .2f, .1f }, kPresetBlack, kPresetNoColor, PresetBlend::Additive };
// Speed, angle, life and size have no variance, so the particles follow one another along a single
// curve; only their colours differ, with 0.5 +- 0.5 spanning the full range.
const ParticlePresetValues kSpiralValues { { 0, 0 }, 150, 0, -380, 0, 45, 0, 90, 0, PresetPlace::Centre, 12, 0, 20, 0,
    kPresetHalfGrey, { .5f, .5f, .5f, 0 }, kPresetHalfGrey, { .5f, .5f, .5f, 0 }, PresetBlend::Normal };
const ParticlePresetValues kExplosionValues { { 0, 0 }, 70, 40, 0, 0, 0, 0, 90, 360, PresetPlace::Centre, 5, 2, 15, 10,
    { .7f, .1f, .2f, 1 }, { .5f, .5f, .5f, 0 }, { .5f, .5f, .5f, 0 }, { .5f, .5f, .5f, 0 }, PresetBlend::Normal };
const ParticlePresetValues kSmokeValues { { 0, 0 }, 25, 10, 0, 0, 0, 0, 90, 5, PresetPlace::Smoke, 4, 1, 60, 10,
    { .8f, .8f, .8f, 1 }, { .02f, .02f, .02f, 0 }, kPresetBlack, kPresetNoColor, PresetBlend::Normal };
// An angle of -90 points straight down. The end colour is white with alpha 0, so flakes fade out
// during their long life of 45 +- 15 seconds.
const ParticlePresetValues kSnowValues { { 0, -1 }, 5, 1, 0, 1, 0, 1, -90, 5, PresetPlace::Snow, 45, 15, 10, 5,
    { 1, 1, 1, 1 }, kPresetNoColor, { 1, 1, 1, 0 }, kPresetNoColor, PresetBlend::Normal };
const ParticlePresetValues kRainValues { { 10, -10 }, 130, 30, 0, 1, 0, 1, -90, 5, PresetPlace::Rain, 4.5f, 0, 4, 2,
    { .7f, .8f, 1, 1 }, kPresetNoColor, { .7f, .8f, 1, .5f }, kPresetNoColor, PresetBlend::Normal };

// Relies on T::init() to supply the default capacity, and returns an empty reference when
// initialisation fails.
template <typename T> Ref<T> makeParticlePreset()
{
    Ref<T> system = makeRef<T>();
    if (!system->init())
        return {};
    return system;
}

} // namespace

// Defines node() and the initialiser of one preset. The adjust argument is an expression that can
// use capacity and runs after the table is applied; (void)0 means no adjustment. An expression
// with a comma at its top level needs its own parentheses, or the preprocessor would split it into
// two arguments.
#define QV_DEFINE_PARTICLE_PRESET(Name, values, adjust)                                                                \
    Ref<Name> Name::node()                                                                                             \
    {                                                                                                                  \
        return makeParticlePreset<Name>();                                                                             \
    }                                                                                                                  \
    bool Name::initWithTotalParticles(uint32_t capacity)                                                               \
    {                                                                                                                  \
        if (!CCParticleSystemQuad::initWithTotalParticles(capacity))                                                   \
            return false;                                                                                              \
        applyParticlePreset(*this, values, capacity);                                                                  \
        adjust;                                                                                                        \
        return true;                                                                                                   \
    }

QV_DEFINE_PARTICLE_PRESET(CCParticleFireworks, kFireworksValues, (void)0)
QV_DEFINE_PARTICLE_PRESET(CCParticleFire, kFireValues, (void)0)
QV_DEFINE_PARTICLE_PRESET(CCParticleSun, kSunValues, (void)0)
QV_DEFINE_PARTICLE_PRESET(CCParticleGalaxy, kGalaxyValues, (void)0)
QV_DEFINE_PARTICLE_PRESET(CCParticleFlower, kFlowerValues, (void)0)
QV_DEFINE_PARTICLE_PRESET(CCParticleMeteor, kMeteorValues, (void)0)
QV_DEFINE_PARTICLE_PRESET(CCParticleSpiral, kSpiralValues, (void)0)
// A burst: everything within a tenth of a second.
QV_DEFINE_PARTICLE_PRESET(
    CCParticleExplosion, kExplosionValues, (setDuration(0.1f), setEmissionRate(float(capacity) / 0.1f)))
QV_DEFINE_PARTICLE_PRESET(CCParticleSmoke, kSmokeValues, (void)0)
QV_DEFINE_PARTICLE_PRESET(CCParticleSnow, kSnowValues, setEmissionRate(10))
QV_DEFINE_PARTICLE_PRESET(CCParticleRain, kRainValues, setEmissionRate(20))

#undef QV_DEFINE_PARTICLE_PRESET
