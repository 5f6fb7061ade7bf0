/*
 * Emits, ages and moves particles for a node, with settings made in code or read from a property
 * list. Live particles occupy the first m_particleCount records of one array, allocated once by
 * initWithTotalParticles; addParticle fills the next record and update closes the gap when one
 * dies. Each update emits by the accumulated time, then steps the live particles and hands each
 * position to updateQuadWithParticle_newPosition, which does nothing here. Two emitter modes share
 * the records: gravity integrates a velocity, while radius turns an angle and a distance into a
 * position.
 */
#include "view/engine/particles/CCParticleSystem.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/PropertyList.h"
#include "platform/gl/GL.h"
#include "platform/graphics/Image.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/base64.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/support/ccRandom.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/engine/textures/ZipUtils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Suits colours already multiplied by their alpha. setTexture also compares against this value to
// tell whether the blending was left at its default.
constexpr ccBlendFunc kParticleDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

float particleClampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// A colour of start +- variance, each channel drawn in order and kept in 0..1.
ccColor4F particleDrawColor(ccColor4F base, ccColor4F variance)
{
    // A zero variance still uses up a random number, so a colour takes four draws whatever its
    // settings. A base of 0.9 with variance 0.5 and a draw of 1 gives 1.4, which is kept at 1.
    ccColor4F c;
    c.red = particleClampUnit(base.red + variance.red * CCRANDOM_MINUS1_1());
    c.green = particleClampUnit(base.green + variance.green * CCRANDOM_MINUS1_1());
    c.blue = particleClampUnit(base.blue + variance.blue * CCRANDOM_MINUS1_1());
    c.alpha = particleClampUnit(base.alpha + variance.alpha * CCRANDOM_MINUS1_1());
    return c;
}

// A change over the particle's life, per second. A particle without life dies at the
// next update, so it needs no change (and must not divide by zero).
float particlePerSecond(float change, float timeToLive)
{
    // A channel going from 0.76 to 0 over 4 seconds changes by -0.19 a second.
    return timeToLive > 0 ? change / timeToLive : 0;
}

ccColor4F particleColorFromKeys(const platform::Value& d, const char* prefix)
{
    // The prefix "startColor" reads the keys startColorRed, startColorGreen, startColorBlue and
    // startColorAlpha. The values are not limited here; particleDrawColor does that when a
    // particle is born.
    std::string p(prefix);
    return { d[p + "Red"].floatValue(), d[p + "Green"].floatValue(), d[p + "Blue"].floatValue(),
        d[p + "Alpha"].floatValue() };
}

// The factors OpenGL ES 1.1 takes for each side of glBlendFunc; a file's other values
// would leave a GL error behind instead of drawing.
bool isGLBlendFactor(uint64_t factor, bool source)
{
    // The factor is tested at its full 64 bits, before it is narrowed: 0x100000001 cut to 32 bits
    // would pass as GL_ONE.
    switch (factor) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
        return true;
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA_SATURATE:
        return source;
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
        return !source;
    default:
        return false;
    }
}

} // namespace

// Creation

CCParticleSystem::CCParticleSystem()
    : m_blendFunc(kParticleDefaultBlend)
{
}

CCParticleSystem::~CCParticleSystem() = default;

// Returns an empty reference on failure. By then initWithDictionary has already taken a refused
// system off the scheduler.
Ref<CCParticleSystem> CCParticleSystem::particleWithFile(const std::string& path)
{
    Ref<CCParticleSystem> system = makeRef<CCParticleSystem>();
    if (!system->initWithFile(path))
        return {};
    return system;
}

Ref<CCParticleSystem> CCParticleSystem::particleWithTotalParticles(uint32_t capacity)
{
    Ref<CCParticleSystem> system = makeRef<CCParticleSystem>();
    if (!system->initWithTotalParticles(capacity))
        return {};
    return system;
}

// Fails on purpose, since a plain system has no capacity to start with. Subclasses with a default
// capacity, such as the presets, override it.
bool CCParticleSystem::init()
{
    LLOG_ERROR(LogGroup::Particles, "CCParticleSystem: Init not supported.");
    return false;
}

bool CCParticleSystem::initWithFile(const std::string& path)
{
    // An empty path is not passed to the file functions; it becomes an empty value, so the check
    // below reports it like a file that could not be read or whose root is no dictionary.
    std::string fullPath = path.empty() ? std::string() : CCFileUtils::fullPathFromRelativePath(path);
    platform::Expected<platform::Value> dictionary = fullPath.empty()
        ? platform::Expected<platform::Value>(platform::Value())
        : platform::readPropertyListFile(fullPath);
    if (!dictionary || !dictionary->isDictionary()) {
        LLOG_ERROR(LogGroup::Particles, "Particles: file not found (%@)", path);
        return false;
    }
    return initWithDictionary(*dictionary);
}

bool CCParticleSystem::initWithTotalParticles(uint32_t capacity)
{
    // The array is allocated once per object, so a second initialisation is a programming error.
    QV_ASSERT(!m_particles, "CCParticleSystem re-initialization is not allowed");
    if (capacity > kCCParticleMaxCapacity) {
        LLOG_ERROR(LogGroup::Particles, "Particle system: a capacity of %u is beyond the %u a system may hold",
            capacity, kCCParticleMaxCapacity);
        return false;
    }
    // Value-initialised: every record zeroed. At least one, so "no memory" stays telling.
    m_particles.reset(new (std::nothrow) sCCParticle[std::max(capacity, 1u)]());
    if (!m_particles) {
        LLOG_ERROR(LogGroup::Particles, "Particle system: not enough memory");
        return false;
    }
    // m_allocatedParticles keeps the size of the array, while m_totalParticles is the working
    // limit that setTotalParticles may lower and raise again within it.
    m_allocatedParticles = m_totalParticles = capacity;
    for (uint32_t i = 0; i < capacity; ++i)
        m_particles[i].atlasIndex = i;
    m_active = true;
    m_blendFunc = kParticleDefaultBlend;
    m_positionType = kCCPositionTypeFree;
    m_emitterMode = kCCParticleModeGravity;
    m_autoRemoveOnFinish = false;
    m_transformSystemDirty = false;
    // Comes after the checks that can fail, so a refused capacity or failed allocation leaves
    // nothing scheduled.
    scheduleUpdateWithPriority(1);
    return true;
}

std::string CCParticleSystem::description() const
{
    return platform::stringWithFormat("<%@ = %08X | Tag = %i>", ccClassName(*this), uintptr_t(this), tag());
}

// The property-list format

bool CCParticleSystem::initWithDictionary(const platform::Value& d)
{
    // Outside data: a count that is no count is refused, a huge one capped.
    int64_t maxParticles = d["maxParticles"].longLongValue();
    // Tested while still signed, because -1 converted to uint32_t would become 4294967295.
    if (maxParticles < 0) {
        LLOG_ERROR(LogGroup::Particles, "Particles: maxParticles %lld is negative; no system made",
            static_cast<long long>(maxParticles));
        return false;
    }
    if (maxParticles > int64_t(kCCParticleMaxCapacity)) {
        LLOG_ERROR(LogGroup::Particles, "Particles: maxParticles %lld capped at %u",
            static_cast<long long>(maxParticles), kCCParticleMaxCapacity);
        maxParticles = kCCParticleMaxCapacity;
    }
    // Must run before the fields are read: it resets the blending and emitter mode, sets the
    // particle limit used for the emission rate, and schedules the update.
    if (!initWithTotalParticles(uint32_t(maxParticles)))
        return false;

    // The lambda gathers the failing exits into one result, so the update is unscheduled in a
    // single place below.
    bool ok = [&] {
        m_angle = d["angle"].floatValue();
        m_angleVar = d["angleVariance"].floatValue();
        m_duration = d["duration"].floatValue();
        uint64_t source = d["blendFuncSource"].unsignedLongLongValue();
        uint64_t destination = d["blendFuncDestination"].unsignedLongLongValue();
        if (isGLBlendFactor(source, true) && isGLBlendFactor(destination, false)) {
            m_blendFunc = { uint32_t(source), uint32_t(destination) };
        } else {
            LLOG_ERROR(LogGroup::Particles,
                "Particles: blend factors (0x%llX, 0x%llX) are not GL blend factors; the standard blending is used",
                (unsigned long long)source, (unsigned long long)destination);
            m_blendFunc = { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
        }
        m_startColor = particleColorFromKeys(d, "startColor");
        m_startColorVar = particleColorFromKeys(d, "startColorVariance");
        m_endColor = particleColorFromKeys(d, "finishColor");
        m_endColorVar = particleColorFromKeys(d, "finishColorVariance");
        m_startSize = d["startParticleSize"].floatValue();
        m_startSizeVar = d["startParticleSizeVariance"].floatValue();
        // A value equal to kCCParticleStartSizeEqualToEndSize is not a size: initParticle then
        // keeps the particle at its start size.
        m_endSize = d["finishParticleSize"].floatValue();
        m_endSizeVar = d["finishParticleSizeVariance"].floatValue();
        // The file's source position moves the node itself; m_sourcePosition, the offset that
        // initParticle adds inside the node, is not set here.
        setPosition(ccp(d["sourcePositionx"].floatValue(), d["sourcePositiony"].floatValue()));
        m_posVar = ccp(d["sourcePositionVariancex"].floatValue(), d["sourcePositionVariancey"].floatValue());
        m_startSpin = d["rotationStart"].floatValue();
        m_startSpinVar = d["rotationStartVariance"].floatValue();
        m_endSpin = d["rotationEnd"].floatValue();
        m_endSpinVar = d["rotationEndVariance"].floatValue();
        // The mode decides which group of keys is read and how particles later move, so a value
        // that is neither mode refuses the whole file.
        m_emitterMode = d["emitterType"].intValue();
        if (m_emitterMode == kCCParticleModeGravity) {
            readGravityMode(d);
        } else if (m_emitterMode == kCCParticleModeRadius) {
            readRadiusMode(d);
        } else {
            LLOG_ERROR(LogGroup::Particles, "Invalid emitterType in config file (%d)", m_emitterMode);
            return false;
        }
        m_life = d["particleLifespan"].floatValue();
        m_lifeVar = d["particleLifespanVariance"].floatValue();
        // A file without a lifespan would ask for an endless rate: it emits nothing.
        if (m_life > 0 && std::isfinite(m_life)) {
            // Spreads the full limit over one life: 300 particles living 2 seconds give 150 a
            // second.
            m_emissionRate = float(m_totalParticles) / m_life;
        } else {
            LLOG_ERROR(LogGroup::Particles, "Particles: particleLifespan %f is not a life; the system emits nothing",
                double(m_life));
            m_emissionRate = 0;
        }
        // Comes after the blend factors are read, because setTexture replaces the default pair
        // when the texture has straight alpha.
        return loadTextureFromDictionary(d);
    }();
    if (!ok)
        unscheduleUpdate(); // the scheduler must not keep a system that was refused
    return ok;
}

void CCParticleSystem::readGravityMode(const platform::Value& d)
{
    m_modeA.gravity = ccp(d["gravityx"].floatValue(), d["gravityy"].floatValue());
    m_modeA.speed = d["speed"].floatValue();
    m_modeA.speedVar = d["speedVariance"].floatValue();
    m_modeA.radialAccel = d["radialAcceleration"].floatValue();
    m_modeA.radialAccelVar = d["radialAccelVariance"].floatValue();
    m_modeA.tangentialAccel = d["tangentialAcceleration"].floatValue();
    m_modeA.tangentialAccelVar = d["tangentialAccelVariance"].floatValue();
}

void CCParticleSystem::readRadiusMode(const platform::Value& d)
{
    // Particles start at the file's maximum radius and move to its minimum: 100 and 20 over 4
    // seconds shrink the radius by 20 a second.
    m_modeB.startRadius = d["maxRadius"].floatValue();
    m_modeB.startRadiusVar = d["maxRadiusVariance"].floatValue();
    m_modeB.endRadius = d["minRadius"].floatValue();
    // No key is read for this variance, so the end radius is the same for the particles of such a
    // system.
    m_modeB.endRadiusVar = 0;
    m_modeB.rotatePerSecond = d["rotatePerSecond"].floatValue();
    m_modeB.rotatePerSecondVar = d["rotatePerSecondVariance"].floatValue();
}

// Tries the named texture first and falls back to the image embedded in the file, which is base64
// text around compressed image data. Each stage reports its own failure and returns false, which
// makes initWithDictionary refuse the system.
bool CCParticleSystem::loadTextureFromDictionary(const platform::Value& d)
{
    const std::string& name = d["textureFileName"].stringValue();
    // An empty name is no resource name: the file loader would refuse it as our own bug.
    Ref<CCTexture2D> texture = name.empty() ? Ref<CCTexture2D>() : CCTextureCache::sharedTextureCache()->addImage(name);
    if (texture) {
        setTexture(texture);
        return true;
    }
    const platform::Value& embedded = d["textureImageData"];
    if (!embedded.isString() || embedded.stringValue().empty()) {
        LLOG_ERROR(LogGroup::Particles, "CCParticleSystem: Couldn't load texture (%@)", name);
        return false;
    }
    const std::string& text = embedded.stringValue();
    ccBuffer compressed;
    size_t compressedLength = base64Decode(text.data(), text.size(), &compressed);
    if (compressedLength == 0) {
        LLOG_ERROR(LogGroup::Particles, "CCParticleSystem: error decoding textureImageData");
        return false;
    }
    ccBuffer inflated;
    size_t inflatedLength = ccInflateMemory(compressed.get(), compressedLength, &inflated);
    // The compressed bytes are no longer needed, so they are freed before the image is decoded.
    compressed.reset();
    if (inflatedLength == 0) {
        LLOG_ERROR(LogGroup::Particles, "CCParticleSystem: error ungzipping textureImageData");
        return false;
    }
    platform::Expected<Ref<platform::Image>> image
        = platform::Image::decode(std::span<const uint8_t>(inflated.get(), inflatedLength));
    // Released only after decoding, since the span passed to decode points into this buffer.
    inflated.reset();
    if (image)
        texture = CCTextureCache::sharedTextureCache()->addCGImage_forKey(image->get(), name);
    else
        LLOG_ERROR(LogGroup::Particles, "CCParticleSystem: textureImageData is no image: %@",
            image.error().localizedDescription());
    if (!texture) {
        LLOG_ERROR(LogGroup::Particles, "CCParticleSystem: error loading the texture");
        return false;
    }
    setTexture(texture);
    return true;
}

// Emission

bool CCParticleSystem::addParticle()
{
    // The limit is m_totalParticles, so a full system refuses the particle and leaves the live
    // ones alone. Otherwise the record just past the live range is filled, and raising the count
    // makes it live.
    if (isFull())
        return false;
    initParticle(m_particles[m_particleCount]);
    ++m_particleCount;
    return true;
}

// Draws a particle's starting values as setting + variance * random(-1..1), and turns end values
// into changes per second over its life. Lengths are scaled from points to pixels here, so update
// works in pixels throughout. The order of the random calls fixes which number each value
// receives; moving one changes the values drawn after it.
void CCParticleSystem::initParticle(sCCParticle& p)
{
    const float s = CC_CONTENT_SCALE_FACTOR();
    // Drawn first because the changes per second below divide by it. A variance larger than the
    // life can give a negative result, which becomes 0 and lets the next visible update remove the
    // particle.
    p.timeToLive = std::max(0.0f, m_life + m_lifeVar * CCRANDOM_MINUS1_1());
    float x = m_sourcePosition.x + m_posVar.x * CCRANDOM_MINUS1_1();
    float y = m_sourcePosition.y + m_posVar.y * CCRANDOM_MINUS1_1();
    p.position = ccp(x * s, y * s);

    ccColor4F start = particleDrawColor(m_startColor, m_startColorVar);
    ccColor4F end = particleDrawColor(m_endColor, m_endColorVar);
    p.color = start;
    p.colorDelta = { particlePerSecond(end.red - start.red, p.timeToLive),
        particlePerSecond(end.green - start.green, p.timeToLive),
        particlePerSecond(end.blue - start.blue, p.timeToLive),
        particlePerSecond(end.alpha - start.alpha, p.timeToLive) };

    float startSize = std::max(0.0f, m_startSize + m_startSizeVar * CCRANDOM_MINUS1_1()) * s;
    p.size = startSize;
    // With a constant size no random number is drawn for the end size, unlike the end radius
    // below.
    if (m_endSize == kCCParticleStartSizeEqualToEndSize) {
        p.sizeDelta = 0;
    } else {
        float endSize = std::max(0.0f, m_endSize + m_endSizeVar * CCRANDOM_MINUS1_1()) * s;
        p.sizeDelta = particlePerSecond(endSize - startSize, p.timeToLive);
    }

    float startSpin = m_startSpin + m_startSpinVar * CCRANDOM_MINUS1_1();
    float endSpin = m_endSpin + m_endSpinVar * CCRANDOM_MINUS1_1();
    p.rotation = startSpin;
    p.rotationDelta = particlePerSecond(endSpin - startSpin, p.timeToLive);

    // Remembers where the emitter was at birth, so update can cancel the emitter's later movement.
    // The grouped type needs no origin because its particles move with the node.
    if (m_positionType == kCCPositionTypeFree)
        p.emitOrigin = ccpMult(convertToWorldSpace(CGPointZero), s);
    else if (m_positionType == kCCPositionTypeRelative)
        p.emitOrigin = ccpMult(position(), s);

    // Gravity mode uses this as the direction of flight, where 90 degrees is straight up; radius
    // mode uses it as the starting angle around the centre.
    float a = CC_DEGREES_TO_RADIANS(m_angle + m_angleVar * CCRANDOM_MINUS1_1());
    if (m_emitterMode == kCCParticleModeGravity) {
        CGPoint v = ccp(std::cos(a), std::sin(a));
        float speed = (m_modeA.speed + m_modeA.speedVar * CCRANDOM_MINUS1_1()) * s;
        p.modeA.velocity = ccpMult(v, speed);
        p.modeA.radialAccel = (m_modeA.radialAccel + m_modeA.radialAccelVar * CCRANDOM_MINUS1_1()) * s;
        p.modeA.tangentialAccel = (m_modeA.tangentialAccel + m_modeA.tangentialAccelVar * CCRANDOM_MINUS1_1()) * s;
    } else {
        float startRadius = (m_modeB.startRadius + m_modeB.startRadiusVar * CCRANDOM_MINUS1_1()) * s;
        // The end radius is always drawn, so a constant radius does not shift the sequence.
        float endRadius = (m_modeB.endRadius + m_modeB.endRadiusVar * CCRANDOM_MINUS1_1()) * s;
        p.modeB.radius = startRadius;
        // The marker value means a constant radius, so the drawn end radius is ignored.
        p.modeB.radiusDelta = m_modeB.endRadius == kCCParticleStartRadiusEqualToEndRadius
            ? 0
            : particlePerSecond(endRadius - startRadius, p.timeToLive);
        p.modeB.angle = a;
        p.modeB.angularSpeed
            = CC_DEGREES_TO_RADIANS(m_modeB.rotatePerSecond + m_modeB.rotatePerSecondVar * CCRANDOM_MINUS1_1());
    }
    p.z = vertexZ();
}

// Ends emission only: live particles go on moving in update until their lives run out. Clearing
// the counter keeps leftover time from producing particles after a restart.
void CCParticleSystem::stopSystem()
{
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0;
}

// Restarts the emission clock and marks the live particles as expired. They still count as live
// until the next update of a visible system removes them.
void CCParticleSystem::resetSystem()
{
    m_active = true;
    m_elapsed = 0;
    for (uint32_t i = 0; i < m_particleCount; ++i)
        m_particles[i].timeToLive = 0;
}

// Changes the limit within the allocated array. Lowering it drops the live particles beyond it at
// once: with 200 live, a limit of 100 keeps records 0 to 99.
void CCParticleSystem::setTotalParticles(uint32_t total)
{
    QV_ASSERT(total <= m_allocatedParticles, "Particle: resizing particle array only supported for quads");
    m_totalParticles = total;
    m_particleCount = std::min(m_particleCount, total);
}

// Simulation

void CCParticleSystem::update(ccTime dt)
{
    noteDrawingChanged();
    if (m_active && m_emissionRate != 0) {
        // Despite its name this is the seconds per particle. At 10 particles a second it is 0.1,
        // so a counter of 0.25 emits two and keeps 0.05 for the next frame.
        float rate = 1.0f / m_emissionRate;
        m_emitCounter += dt;
        while (m_particleCount < m_totalParticles && m_emitCounter > rate) {
            addParticle();
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        // The infinite duration is a marker and is never compared with the elapsed time.
        // stopSystem clears m_active, so later updates skip emission but still step the remaining
        // particles.
        if (m_duration != kCCParticleDurationInfinity && m_duration < m_elapsed)
            stopSystem();
    }

    m_particleIdx = 0;
    const float s = CC_CONTENT_SCALE_FACTOR();
    // The emitter's present place in pixels, computed the same way as emitOrigin so that the two
    // can be subtracted.
    CGPoint current = CGPointZero;
    if (m_positionType == kCCPositionTypeFree)
        current = ccpMult(convertToWorldSpace(CGPointZero), s);
    else if (m_positionType == kCCPositionTypeRelative)
        current = ccpMult(position(), s);

    // While the node is hidden its particles neither age nor move, though the emission above goes
    // on.
    if (visible()) {
        while (m_particleIdx < m_particleCount) {
            sCCParticle& p = m_particles[m_particleIdx];
            p.timeToLive -= dt;
            // Written so that a life that is no number dies as well.
            if (!(p.timeToLive > 0)) {
                // The last live record fills the gap, so removal costs one copy but does not keep
                // the order. The index stays put because the moved particle still needs its step:
                // if record 2 of 5 dies, record 4 is copied to 2, the count drops to 4 and record
                // 2 is handled next.
                uint32_t last = m_particleCount - 1;
                if (m_particleIdx != last)
                    m_particles[m_particleIdx] = m_particles[last];
                m_particleCount = last;
                if (m_particleCount == 0 && m_autoRemoveOnFinish) {
                    Ref<CCNode> protect { *this }; // the parent may hold our last reference
                    unscheduleUpdate();
                    if (CCNode* owner = parent())
                        owner->removeChild_cleanup(protect, true);
                    // Leaves at once, without postStep, because the system has just been taken out
                    // of its parent.
                    return;
                }
                continue;
            }
            moveParticle(p, dt);
            CGPoint drawn = p.position;
            // Subtracts how far the emitter has moved since the particle's birth, so it stays
            // where it was emitted. Born at emitter x 100 with local x 5, it is drawn at 5 - (130
            // - 100) = -25 once the emitter is at 130, which is still 105 outside. Only the drawn
            // point is shifted; p.position keeps the simulated one.
            if (m_positionType != kCCPositionTypeGrouped)
                drawn = ccpSub(p.position, ccpSub(current, p.emitOrigin));
            p.z = vertexZ();
            updateQuadWithParticle_newPosition(p, drawn);
            ++m_particleIdx;
        }
        m_transformSystemDirty = false;
    }
    postStep();
}

// Advances one particle by dt. Gravity mode updates the velocity first and then moves by the new
// velocity; radius mode recomputes the position from angle and radius, so its previous position
// has no influence.
void CCParticleSystem::moveParticle(sCCParticle& p, ccTime dt)
{
    if (m_emitterMode == kCCParticleModeGravity) {
        // A particle exactly at the origin has no outward direction, and normalising a zero vector
        // would divide by zero, so it gets no radial or tangential pull.
        CGPoint n = (p.position.x != 0 || p.position.y != 0) ? ccpNormalize(p.position) : CGPointZero;
        CGPoint radial = ccpMult(n, p.modeA.radialAccel);
        // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
        CGPoint tangential = ccpMult(ccp(-n.y, n.x), p.modeA.tangentialAccel);
        CGPoint accel = ccpAdd(ccpAdd(radial, tangential), m_modeA.gravity);
        p.modeA.velocity = ccpAdd(p.modeA.velocity, ccpMult(accel, dt));
        p.position = ccpAdd(p.position, ccpMult(p.modeA.velocity, dt));
    } else {
        p.modeB.angle += p.modeB.angularSpeed * dt;
        p.modeB.radius += p.modeB.radiusDelta * dt;
        // The minus signs place the particle opposite its angle: angle 0 with radius 50 gives
        // (-50, 0).
        p.position = ccp(-std::cos(p.modeB.angle) * p.modeB.radius, -std::sin(p.modeB.angle) * p.modeB.radius);
    }
    p.color.red += p.colorDelta.red * dt;
    p.color.green += p.colorDelta.green * dt;
    p.color.blue += p.colorDelta.blue * dt;
    p.color.alpha += p.colorDelta.alpha * dt;
    // Kept at 0 or more, so the last steps of a shrinking particle cannot give a negative size.
    p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
    p.rotation += p.rotationDelta * dt;
}

// Does nothing in the base class. update calls it for each particle that survives its step, so a
// subclass can store the geometry to draw.
void CCParticleSystem::updateQuadWithParticle_newPosition(sCCParticle&, CGPoint)
{
}

// Texture and blending

void CCParticleSystem::setTexture(const Ref<CCTexture2D>& texture)
{
    // Blending other than the default is left alone, so a pair chosen by a file or by
    // setBlendAdditive survives a change of texture.
    m_texture = texture;
    // Straight alpha needs the colour scaled by alpha while blending.
    if (m_texture && !m_texture->hasPremultipliedAlpha() && m_blendFunc == kParticleDefaultBlend)
        m_blendFunc = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
}

bool CCParticleSystem::blendAdditive() const
{
    return m_blendFunc == ccBlendFunc { GL_SRC_ALPHA, GL_ONE };
}

// Replaces both blend factors, including a pair read from a file. Without a texture, turning
// additive blending off selects the default, which setTexture can still correct for a texture with
// straight alpha.
void CCParticleSystem::setBlendAdditive(bool additive)
{
    if (additive)
        m_blendFunc = { GL_SRC_ALPHA, GL_ONE };
    else if (!m_texture || m_texture->hasPremultipliedAlpha())
        m_blendFunc = kParticleDefaultBlend;
    else
        m_blendFunc = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
}

// Node changes

void CCParticleSystem::setScale(float scale)
{
    // The scale and rotation setters raise this flag before changing the node, and the next update
    // made while the node is visible clears it after stepping the particles.
    m_transformSystemDirty = true;
    CCNode::setScale(scale);
}

void CCParticleSystem::setScaleX(float scale)
{
    m_transformSystemDirty = true;
    CCNode::setScaleX(scale);
}

void CCParticleSystem::setScaleY(float scale)
{
    m_transformSystemDirty = true;
    CCNode::setScaleY(scale);
}

void CCParticleSystem::setRotation(float degrees)
{
    m_transformSystemDirty = true;
    CCNode::setRotation(degrees);
}

// Mode-specific settings

void CCParticleSystem::assertGravityMode() const
{
    QV_ASSERT(m_emitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
}

void CCParticleSystem::assertRadiusMode() const
{
    QV_ASSERT(m_emitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
}

// Defines a getter and setter pair that asserts the emitter mode before touching the field, so the
// mode has to be set before its values. The file readers write the fields directly and do not pass
// through these checks.
#define QV_PARTICLE_MODE_PROPERTY(Type, getter, setter, mode, field, check)                                            \
    Type CCParticleSystem::getter() const                                                                              \
    {                                                                                                                  \
        check();                                                                                                       \
        return mode.field;                                                                                             \
    }                                                                                                                  \
    void CCParticleSystem::setter(Type value)                                                                          \
    {                                                                                                                  \
        check();                                                                                                       \
        mode.field = value;                                                                                            \
    }

// m_modeA holds the settings of gravity mode and m_modeB those of radius mode; the check named
// last must match the group.
QV_PARTICLE_MODE_PROPERTY(CGPoint, gravity, setGravity, m_modeA, gravity, assertGravityMode)
QV_PARTICLE_MODE_PROPERTY(float, speed, setSpeed, m_modeA, speed, assertGravityMode)
QV_PARTICLE_MODE_PROPERTY(float, speedVar, setSpeedVar, m_modeA, speedVar, assertGravityMode)
QV_PARTICLE_MODE_PROPERTY(float, tangentialAccel, setTangentialAccel, m_modeA, tangentialAccel, assertGravityMode)
QV_PARTICLE_MODE_PROPERTY(
    float, tangentialAccelVar, setTangentialAccelVar, m_modeA, tangentialAccelVar, assertGravityMode)
QV_PARTICLE_MODE_PROPERTY(float, radialAccel, setRadialAccel, m_modeA, radialAccel, assertGravityMode)
QV_PARTICLE_MODE_PROPERTY(float, radialAccelVar, setRadialAccelVar, m_modeA, radialAccelVar, assertGravityMode)
QV_PARTICLE_MODE_PROPERTY(float, startRadius, setStartRadius, m_modeB, startRadius, assertRadiusMode)
QV_PARTICLE_MODE_PROPERTY(float, startRadiusVar, setStartRadiusVar, m_modeB, startRadiusVar, assertRadiusMode)
QV_PARTICLE_MODE_PROPERTY(float, endRadius, setEndRadius, m_modeB, endRadius, assertRadiusMode)
QV_PARTICLE_MODE_PROPERTY(float, endRadiusVar, setEndRadiusVar, m_modeB, endRadiusVar, assertRadiusMode)
QV_PARTICLE_MODE_PROPERTY(float, rotatePerSecond, setRotatePerSecond, m_modeB, rotatePerSecond, assertRadiusMode)
QV_PARTICLE_MODE_PROPERTY(
    float, rotatePerSecondVar, setRotatePerSecondVar, m_modeB, rotatePerSecondVar, assertRadiusMode)

#undef QV_PARTICLE_MODE_PROPERTY
