/*
 * Checks particle systems from emission through motion to the written vertices, and the loading of
 * emitters from property lists. Time moves only through explicit update(dt) calls, so counts and
 * positions follow from plain arithmetic. An update emits, ages and moves particles and, for a
 * visible system, hands them to the renderer; visit() then draws what the last update wrote. Tests
 * with random values seed the generator first. The fixture opens the GL setup once for the suite
 * and clears the shared scheduler, texture cache, director and logger after each test, since
 * loading and the presets leave state in them.
 */
#include "view/engine/particles/CCParticleSystem.h"

#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "support/ByteCoding.h"
#include "support/CanvasTestSupport.h"
#include "support/LogLines.h"
#include "support/SpriteTestSupport.h"
#include "support/TextureTestSupport.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/particles/CCParticleExamples.h"
#include "view/engine/particles/CCParticleSystemPoint.h"
#include "view/engine/particles/CCParticleSystemQuad.h"
#include "view/engine/sprites/CCSpriteFrame.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccRandom.h"
#include "view/engine/textures/CCTextureCache.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 4 x 4 picture, opaque white, as PNG bytes.
std::vector<uint8_t> particleWhitePNG()
{
    platform::Image image(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
    auto png = image.pngData();
    EXPECT_TRUE(png);
    // A failed encoding is reported above and yields empty bytes, so the caller goes on without
    // reading an empty result.
    return png ? *png : std::vector<uint8_t>();
}

std::string plistKey(const std::string& key, const std::string& value)
{
    return "<key>" + key + "</key>" + value;
}
std::string plistReal(float value)
{
    return "<real>" + std::to_string(value) + "</real>";
}
// Takes a long long so that values beyond 32 bits can be written into a file.
std::string plistInteger(long long value)
{
    return "<integer>" + std::to_string(value) + "</integer>";
}
std::string plistString(const std::string& value)
{
    return "<string>" + value + "</string>";
}

// The entries of a small gravity emitter with an embedded white texture; a case
// replaces or drops entries by key.
std::vector<std::pair<std::string, std::string>> particleFileEntries()
{
    // A list of pairs and not a map, so the keys are written in this order. With 50 particles
    // living 2 s the file describes a rate of 25 per second. The picture is gzipped first and then
    // Base64-encoded; the loader has to undo this in reverse.
    return {
        { "maxParticles", plistInteger(50) },
        { "angle", plistReal(90) },
        { "angleVariance", plistReal(10) },
        { "duration", plistReal(-1) },
        { "blendFuncSource", plistInteger(GL_SRC_ALPHA) },
        { "blendFuncDestination", plistInteger(GL_ONE) },
        { "startColorRed", plistReal(1) },
        { "startColorAlpha", plistReal(1) },
        { "finishColorAlpha", plistReal(0) },
        { "startParticleSize", plistReal(8) },
        { "finishParticleSize", plistReal(-1) },
        { "sourcePositionx", plistReal(30) },
        { "sourcePositiony", plistReal(40) },
        { "emitterType", plistInteger(0) },
        { "gravityx", plistReal(0) },
        { "gravityy", plistReal(-50) },
        { "speed", plistReal(40) },
        { "particleLifespan", plistReal(2) },
        { "textureFileName", plistString("embedded-white.png") },
        { "textureImageData", plistString(testsupport::base64(testsupport::gzipBytes(particleWhitePNG()))) },
    };
}

// Puts the values in as they are, without escaping, so they must already be valid XML elements.
std::string particlePlist(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string body;
    for (const auto& [key, value] : entries)
        body += plistKey(key, value);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

class Engine_CCParticleSystem : public ::testing::Test {
protected:
    // GL is opened once for all tests of the suite, as it is needed by those that make textures or
    // draw.
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void SetUp() override
    {
        log = makeRef<testsupport::LogLines>();
        // Puts the collecting reporter into the shared logger, so a test can search `log` for a
        // message; reset() in TearDown takes it out again.
        LLogger::sharedLogger().addReporter_withName(*log, "test");
    }
    void TearDown() override
    {
        // Systems register with the shared scheduler, which holds references to its targets, so a
        // system from one test could otherwise stay alive into the next.
        CCScheduler::purgeSharedScheduler();
        CCTextureCache::purgeSharedTextureCache();
        CCDirector::setSharedDirector(nullptr); // the presets ask it for the window size
        LLogger::sharedLogger().reset();
        g_ccContentScaleFactor = 1;
    }

    // A gravity system of the base class (no drawing) with no variance anywhere.
    static Ref<CCParticleSystem> plainSystem(uint32_t capacity, float rate, float life)
    {
        Ref<CCParticleSystem> system = CCParticleSystem::particleWithTotalParticles(capacity);
        // An infinite duration leaves the rate, the capacity and the life as the only limits on
        // the particle count.
        system->setDuration(kCCParticleDurationInfinity);
        system->setEmissionRate(rate);
        system->setLife(life);
        system->setStartColor({ 1, 1, 1, 1 });
        system->setEndColor({ 1, 1, 1, 1 });
        system->setStartSize(10);
        system->setEndSize(kCCParticleStartSizeEqualToEndSize);
        return system;
    }

    // Feeds the system by hand instead of through the scheduler, so the time passed is exactly
    // frames x dt, 1/60 s each unless given.
    static void step(CCParticleSystem& system, int frames, float dt = 1.0f / 60)
    {
        for (int i = 0; i < frames; ++i)
            system.update(dt);
    }

    Ref<testsupport::LogLines> log;
};

} // namespace

// Emission and life

TEST_F(Engine_CCParticleSystem, EmissionTurnsWholeIntervalsIntoParticlesAndKeepsTheRest)
{
    // Ten per second makes an interval of 0.1 s. 0.25 s yields two particles and leaves 0.05; 0.04
    // more makes 0.09, still too little; 0.02 more makes 0.11 and releases the third.
    Ref<CCParticleSystem> system = plainSystem(100, 10, 5);
    system->update(0.25f);
    EXPECT_EQ(system->particleCount(), 2u);
    EXPECT_NEAR(system->emitCounter(), 0.05f, 1e-5f);
    system->update(0.04f);
    EXPECT_EQ(system->particleCount(), 2u) << "0.09 s is less than one interval";
    system->update(0.02f);
    EXPECT_EQ(system->particleCount(), 3u);
}

TEST_F(Engine_CCParticleSystem, RateTimesLifeGivesTheLiveCount)
{
    // 30 per second living 2 s: after the first 2 s the count holds at about 60.
    Ref<CCParticleSystem> system = plainSystem(500, 30, 2);
    // One second in, nothing has died yet, so 30 particles are expected. The tolerance of 1 covers
    // rounding in the summed 1/60 steps.
    step(*system, 60);
    EXPECT_NEAR(double(system->particleCount()), 30, 1);
    step(*system, 240);
    EXPECT_NEAR(double(system->particleCount()), 60, 1);
    step(*system, 60);
    EXPECT_NEAR(double(system->particleCount()), 60, 1);
    EXPECT_EQ(system->particleIdx(), system->particleCount()) << "every live particle went to the renderer";

    // Born without life: dies at once, and its changes per second are no divisions by zero.
    Ref<CCParticleSystem> lifeless = plainSystem(10, 10, 0);
    // 0.15 s at ten per second gives one particle, which is removed within the same update.
    lifeless->update(0.15f);
    EXPECT_EQ(lifeless->particleCount(), 0u);
    // Slot 0 still holds the dead particle's values. Start and end colour are equal, so a division
    // by its life of 0 would have given 0 / 0, which is not a number and not equal to 0.
    EXPECT_EQ(lifeless->particles()[0].colorDelta.red, 0);

    Ref<CCParticleSystem> full = plainSystem(100, 1000, 10);
    // Half a second at 1000 per second asks for 500 particles, five times the capacity; the
    // surplus is not emitted.
    step(*full, 30);
    EXPECT_EQ(full->particleCount(), 100u);
    EXPECT_TRUE(full->isFull());
}

TEST_F(Engine_CCParticleSystem, FiniteDurationStopsEmissionWhileParticlesLiveOn)
{
    Ref<CCParticleSystem> system = plainSystem(100, 10, 1);
    system->setDuration(0.45f);
    // Brings the elapsed time to 0.4 s, still below the duration of 0.45 s.
    step(*system, 4, 0.1f);
    EXPECT_TRUE(system->active());
    system->update(0.1f); // 0.5 s: past the duration
    EXPECT_FALSE(system->active());
    uint32_t previous = system->particleCount();
    EXPECT_GT(previous, 0u);
    // Twelve steps make 1.2 s, longer than the life of 1 s, so even the youngest particle has died
    // by the end.
    for (int i = 0; i < 12; ++i) {
        system->update(0.1f);
        EXPECT_LE(system->particleCount(), previous) << "no new ones";
        previous = system->particleCount();
    }
    EXPECT_EQ(system->particleCount(), 0u) << "the old ones lived their second";
}

TEST_F(Engine_CCParticleSystem, ResetKillsLiveParticlesAtTheNextUpdateAndRestarts)
{
    Ref<CCParticleSystem> system = plainSystem(100, 10, 5);
    system->update(0.55f);
    ASSERT_EQ(system->particleCount(), 5u);
    system->stopSystem();
    system->resetSystem();
    EXPECT_TRUE(system->active());
    // No time passes in this update, so it can neither age the particles nor earn new ones. The
    // count drops to 0 only because the reset ended their lives.
    system->update(0.0f);
    EXPECT_EQ(system->particleCount(), 0u);
}

TEST_F(Engine_CCParticleSystem, InvisibleSystemEmitsButDoesNotAge)
{
    Ref<CCParticleSystem> system = plainSystem(100, 10, 3);
    system->setVisible(false);
    step(*system, 4, 0.5f);
    // 2 s at ten per second. The first ones were born in the first 0.5 s step and would be well
    // below their 3 s by now if they aged.
    EXPECT_NEAR(double(system->particleCount()), 20, 1) << "emitted for 2 s";
    EXPECT_EQ(system->particleIdx(), 0u);
    EXPECT_FLOAT_EQ(system->particles()[0].timeToLive, 3) << "not aged";
    system->setVisible(true);
    system->update(0.5f);
    // Ageing starts with the first visible update and takes off just that update's 0.5 s; the
    // hidden time is not made up for.
    EXPECT_FLOAT_EQ(system->particles()[0].timeToLive, 2.5f);
    EXPECT_EQ(system->particleIdx(), system->particleCount());
}

TEST_F(Engine_CCParticleSystem, AutoRemovedSystemLeavesItsParentWhenTheLastParticleDies)
{
    Ref<CCNode> parent = CCNode::node();
    Ref<CCParticleSystem> system = plainSystem(3, 100, 0.1f);
    system->setDuration(0.01f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    // 0.04 s at 100 per second would give four particles, but the capacity is 3. The duration of
    // 0.01 s is over as well, so this one update both fills the system and ends its emission.
    system->update(0.04f);
    EXPECT_EQ(system->particleCount(), 3u);
    // 0.2 s exceeds the life of 0.1 s, so the last particles die here and the system takes itself
    // off its parent. The test's own Ref keeps it valid for the checks that follow.
    system->update(0.2f);
    EXPECT_EQ(system->parent(), nullptr);
    EXPECT_EQ(parent->children() ? parent->children()->count() : 0u, 0u);
}

// Motion

TEST_F(Engine_CCParticleSystem, SameSeedGivesTheSameParticlesAfterManySteps)
{
    auto run = [](uint32_t seed) {
        // Seeding comes before the system is made, so that no random number is drawn from an
        // unknown state.
        ccRandomSeed(seed);
        Ref<CCParticleSystem> system = CCParticleSystem::particleWithTotalParticles(200);
        system->setDuration(kCCParticleDurationInfinity);
        system->setEmissionRate(60);
        system->setLife(2);
        // Lives range from 1 to 3 s and the run lasts 2.5 s, so particles die on the way and their
        // slots are filled again. The order in which slots are reused is therefore part of the
        // comparison.
        system->setLifeVar(1);
        system->setAngle(90);
        system->setAngleVar(60);
        system->setPosVar(ccp(20, 5));
        system->setSpeed(80);
        system->setSpeedVar(30);
        system->setRadialAccel(-10);
        system->setRadialAccelVar(20);
        system->setTangentialAccelVar(15);
        system->setGravity(ccp(0, -30));
        system->setStartSize(10);
        system->setStartSizeVar(4);
        system->setEndSize(2);
        system->setStartSpinVar(90);
        system->setStartColorVar({ .5f, .5f, .5f, .5f });
        step(*system, 150);
        std::vector<float> values;
        for (uint32_t i = 0; i < system->particleCount(); ++i) {
            const sCCParticle& p = system->particles()[i];
            // The values are compared exactly, without tolerance: the same seed must lead to the
            // same bits.
            values.insert(values.end(), { p.position.x, p.position.y, p.size, p.rotation, p.color.red, p.timeToLive });
        }
        return values;
    };
    std::vector<float> first = run(7);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(Engine_CCParticleSystem, GravityParticleAtTheOriginFeelsOnlyGravityThenMoves)
{
    ccRandomSeed(1);
    // The high rate with a capacity of 1 gives exactly one particle in the first update, and its
    // life of 10 s keeps it in slot 0 for the whole test.
    Ref<CCParticleSystem> system = plainSystem(1, 1000, 10);
    system->setPositionType(kCCPositionTypeGrouped);
    system->setSpeed(0);
    system->setRadialAccel(100);
    system->setTangentialAccel(100);
    system->setGravity(ccp(0, -10));
    // The radial direction is the normalized position, which has no direction at (0, 0). It must
    // count as zero there and not as a division by a zero length.
    system->update(0.5f);
    ASSERT_EQ(system->particleCount(), 1u);
    const sCCParticle& p = system->particles()[0];
    // Born at (0, 0): velocity (0, -5) from gravity alone, then a move of 0.5 s at it.
    EXPECT_FLOAT_EQ(p.modeA.velocity.x, 0);
    EXPECT_FLOAT_EQ(p.modeA.velocity.y, -5);
    EXPECT_FLOAT_EQ(p.position.y, -2.5f);
    // The particle starts this step at (0, -2.5), so its unit direction is (0, -1). The vertical
    // velocity becomes -5 - 0.5 x 110 = -60 and the tangential pull adds 0.5 x 100 = 50 to x.
    system->update(0.5f);
    // Now below the origin: radial pushes further down, tangential (-n.y, n.x) to +x.
    EXPECT_FLOAT_EQ(p.modeA.velocity.y, -5 - 0.5f * (100 + 10));
    EXPECT_FLOAT_EQ(p.modeA.velocity.x, 50);
}

TEST_F(Engine_CCParticleSystem, RadiusModeCirclesTheOriginAndConstantRadiusStillDraws)
{
    // Runs one particle for 1 s and returns its radius together with the next random number. With
    // the same seed, that number is equal for two runs only if both drew equally often.
    auto drawsAfterOneParticle = [](float endRadius) {
        ccRandomSeed(3);
        Ref<CCParticleSystem> system = CCParticleSystem::particleWithTotalParticles(1);
        system->setEmitterMode(kCCParticleModeRadius);
        system->setPositionType(kCCPositionTypeGrouped);
        system->setLife(4);
        system->setStartRadius(100);
        system->setEndRadius(endRadius);
        system->setRotatePerSecond(90);
        system->setEndSize(kCCParticleStartSizeEqualToEndSize);
        // Adds the particle directly, past the emission rate, so its birth happens at a known
        // moment and before any time passes.
        system->addParticle();
        system->update(1);
        const sCCParticle& p = system->particles()[0];
        // Angle 0 + 90 degrees per second for 1 s: the point (-cos, -sin) x radius.
        EXPECT_NEAR(p.position.x, 0, 1e-3);
        EXPECT_NEAR(p.position.y, -p.modeB.radius, 1e-3);
        // The next random number has to be read here, before another seeding or draw.
        return std::make_pair(p.modeB.radius, platform::Random::nextInt31());
    };
    auto [constant, nextAfterConstant] = drawsAfterOneParticle(kCCParticleStartRadiusEqualToEndRadius);
    // The radius shrinks by (100 - 20) / 4 = 20 per second, so it is 80 after one second.
    auto [shrinking, nextAfterShrinking] = drawsAfterOneParticle(20);
    EXPECT_FLOAT_EQ(constant, 100);
    EXPECT_FLOAT_EQ(shrinking, 80) << "100 to 20 over 4 s";
    EXPECT_EQ(nextAfterConstant, nextAfterShrinking) << "the end radius is drawn either way";
}

TEST_F(Engine_CCParticleSystem, ModeSettingsOfTheOtherModeAreProgrammingErrors)
{
    // A new system is in gravity mode, so the radius settings are refused first and the gravity
    // ones after the switch. Reading a value of the other mode is refused just as setting it is.
    Ref<CCParticleSystem> system = CCParticleSystem::particleWithTotalParticles(1);
    EXPECT_THROW(system->setStartRadius(3), platform::AssertionFailedException);
    EXPECT_THROW(system->rotatePerSecond(), platform::AssertionFailedException);
    system->setEmitterMode(kCCParticleModeRadius);
    EXPECT_THROW(system->setGravity(ccp(1, 1)), platform::AssertionFailedException);
    EXPECT_THROW(system->speed(), platform::AssertionFailedException);
    EXPECT_THROW(system->setTotalParticles(2), platform::AssertionFailedException) << "above the capacity";
}

TEST_F(Engine_CCParticleSystem, PositionTypeDecidesWhetherLiveParticlesFollowTheEmitterOrItsParent)
{
    struct Case {
        tCCPositionType type;
        bool moveParent; // else the emitter itself moves
        float drawnX; // the particle's centre in the emitter's space after a move of +10
    };
    // The result is given in the emitter's own space. A particle that stays behind when the
    // emitter or its parent moves by +10 appears at -10, and one that is carried along appears at
    // 0. Free particles stay behind in both cases, relative ones only when the emitter itself
    // moves, grouped ones in neither.
    const Case cases[] = {
        { kCCPositionTypeFree, false, -10 },
        { kCCPositionTypeRelative, false, -10 },
        { kCCPositionTypeGrouped, false, 0 },
        { kCCPositionTypeFree, true, -10 },
        { kCCPositionTypeRelative, true, 0 },
        { kCCPositionTypeGrouped, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.moveParent ? ", parent moved" : ", emitter moved"));
        Ref<CCNode> parent = CCNode::node();
        Ref<CCParticleSystemQuad> system = CCParticleSystemQuad::particleWithTotalParticles(1);
        parent->addChild(system);
        system->setPositionType(c.type);
        system->setLife(5);
        system->setStartSize(2);
        system->setEndSize(kCCParticleStartSizeEqualToEndSize);
        // The particle must be born before the move below, because its place of birth is what free
        // and relative particles are held to.
        system->addParticle();
        (c.moveParent ? parent : Ref<CCNode>(system))->setPosition(ccp(10, 0));
        // A zero step writes the quads for the new position without ageing or moving the particle.
        system->update(0);
        const ccV3F_C4B_T2F_Quad& q = system->quads()[0];
        // The mean of two opposite corners is the centre, so the size does not matter.
        EXPECT_FLOAT_EQ((q.bl.vertices.x + q.tr.vertices.x) / 2, c.drawnX);
    }
}

// Blending

TEST_F(Engine_CCParticleSystem, BlendFollowsTheTexturesAlphaAndTheAdditiveSwitch)
{
    Ref<CCParticleSystem> system = CCParticleSystem::particleWithTotalParticles(1);
    EXPECT_EQ(system->blendFunc(), (ccBlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA }));
    // Setting the texture changes the blending as a side effect: colours not multiplied by alpha
    // need GL_SRC_ALPHA as the source factor.
    system->setTexture(textureWithPixels(2, 2));
    EXPECT_EQ(system->blendFunc(), (ccBlendFunc { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA })) << "straight alpha";
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->blendAdditive());
    EXPECT_EQ(system->blendFunc(), (ccBlendFunc { GL_SRC_ALPHA, GL_ONE }));
    // Switching additive blending off returns to the factors that fit the texture, not to the
    // initial ones.
    system->setBlendAdditive(false);
    EXPECT_EQ(system->blendFunc(), (ccBlendFunc { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA }));
    // Made without a factory function, so init() runs with no capacity given and reports the
    // failure by returning false.
    EXPECT_FALSE(makeRef<CCParticleSystem>()->init()) << "no capacity, no system";
}

// The property-list format

TEST_F(Engine_CCParticleSystem, FileWithEmbeddedTextureBuildsTheEmitterItDescribes)
{
    std::string path = textureTestPath("good.plist");
    std::string text = particlePlist(particleFileEntries());
    writeTestFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    Ref<CCParticleSystemQuad> system = CCParticleSystemQuad::particleWithFile(path);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->totalParticles(), 50u);
    // 50 / 2 = 25. The file has no entry for the rate; it follows from these two.
    EXPECT_FLOAT_EQ(system->emissionRate(), 25) << "maxParticles / particleLifespan";
    EXPECT_EQ(system->position(), ccp(30, 40)) << "the node's position, not the source position";
    EXPECT_EQ(system->sourcePosition(), CGPointZero);
    EXPECT_FLOAT_EQ(system->gravity().y, -50);
    EXPECT_EQ(system->blendFunc(), (ccBlendFunc { GL_SRC_ALPHA, GL_ONE }));
    ASSERT_TRUE(system->texture());
    EXPECT_EQ(system->texture()->pixelsWide(), 4u);
    // The embedded picture is cached under the file name given in the list, so a second emitter
    // with that name can share it.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("embedded-white.png").get(), system->texture());
}

namespace {

void expectBlendTakenByGL(CCParticleSystem& system)
{
    // glGetError reports errors recorded earlier too, so one left over from before would be blamed
    // on the blend call below.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glBlendFunc(system.blendFunc().src, system.blendFunc().dst);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << system.blendFunc().src << ", " << system.blendFunc().dst;
    // Puts a standard blending back, so the system's factors do not affect later drawing.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

TEST_F(Engine_CCParticleSystem, DamagedFilesAreRefusedOrDefaultedWithALogLine)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // One damaged file and its outcome. `logged` is a piece of text the log must contain, and null
    // means the log is not looked at. `check` runs only if a system was made.
    struct Case {
        const char* name;
        std::function<void(Entries&)> damage;
        bool made; // a system results
        const char* logged;
        std::function<void(CCParticleSystemQuad&)> check;
    };
    // The returned function keeps its own copies of key and value, since the arguments are gone
    // when it runs. A key that is not in the list changes nothing.
    auto set = [](const std::string& key, const std::string& value) {
        return [key, value](Entries& entries) {
            for (auto& entry : entries)
                if (entry.first == key)
                    entry.second = value;
        };
    };
    auto drop = [](const std::string& key) {
        return [key](Entries& entries) { std::erase_if(entries, [&](const auto& e) { return e.first == key; }); };
    };
    const std::vector<uint8_t> png = particleWhitePNG();
    // Two kinds of outcome: a negative count, an unknown emitter type or an unusable picture gives
    // no system, while a count too large, a missing lifespan or bad blend factors are replaced and
    // the system is made. The factor 0x100000303 needs more than 32 bits; cut down to 32 it would
    // turn into 0x303 and go unnoticed, so it must be checked at full width. The truncated picture
    // keeps the first 40 bytes of a PNG that is otherwise valid.
    const std::vector<Case> cases = {
        { "negative count", set("maxParticles", plistInteger(-5)), false, "negative", nullptr },
        { "huge count", set("maxParticles", plistInteger(5000000000LL)), true, "capped",
            [](CCParticleSystemQuad& s) { EXPECT_EQ(s.totalParticles(), kCCParticleMaxCapacity); } },
        { "count as text", set("maxParticles", plistString("twelve")), true, nullptr,
            [](CCParticleSystemQuad& s) { EXPECT_EQ(s.totalParticles(), 0u); } },
        { "emitter type 2", set("emitterType", plistInteger(2)), false, "Invalid emitterType", nullptr },
        { "no lifespan", drop("particleLifespan"), true, "emits nothing",
            [](CCParticleSystemQuad& s) {
                // With no lifespan, maxParticles / particleLifespan would divide by zero. The rate
                // is 0 instead, and a whole second of updating emits nothing.
                EXPECT_EQ(s.emissionRate(), 0);
                s.update(1);
                EXPECT_EQ(s.particleCount(), 0u);
            } },
        { "no texture at all",
            [&](Entries& e) {
                // Both keys have to go, as either could still lead to a texture.
                drop("textureImageData")(e);
                drop("textureFileName")(e);
            },
            false, "Couldn't load texture", nullptr },
        { "image data not Base64", set("textureImageData", plistString("@@@@@")), false,
            "error decoding textureImageData", nullptr },
        { "image data not gzip", set("textureImageData", plistString(testsupport::base64({ 1, 2, 3, 4, 5, 6 }))), false,
            "error ungzipping textureImageData", nullptr },
        { "image data not an image",
            set("textureImageData",
                plistString(testsupport::base64(testsupport::gzipBytes({ 'n', 'o', 't', 'p', 'n', 'g' })))),
            false, "error loading the texture", nullptr },
        { "truncated image",
            set("textureImageData",
                plistString(
                    testsupport::base64(testsupport::gzipBytes(std::vector<uint8_t>(png.begin(), png.begin() + 40))))),
            false, "error loading the texture", nullptr },
        // Blend factors GL does not take are replaced by the standard blending, which GL takes.
        { "source factor not GL's", set("blendFuncSource", plistInteger(0x1234)), true, "not GL blend factors",
            [](CCParticleSystemQuad& s) { expectBlendTakenByGL(s); } },
        { "destination factor only a source takes", set("blendFuncDestination", plistInteger(GL_SRC_ALPHA_SATURATE)),
            true, "not GL blend factors", [](CCParticleSystemQuad& s) { expectBlendTakenByGL(s); } },
        { "factor past 32 bits", set("blendFuncDestination", plistInteger(0x100000303LL)), true, "not GL blend factors",
            [](CCParticleSystemQuad& s) { expectBlendTakenByGL(s); } },
        { "destination colour factor", set("blendFuncDestination", plistInteger(GL_ONE_MINUS_SRC_COLOR)), true, nullptr,
            [](CCParticleSystemQuad& s) {
                EXPECT_EQ(s.blendFunc().dst, GLenum(GL_ONE_MINUS_SRC_COLOR));
                expectBlendTakenByGL(s);
            } },
        { "no keys but a texture",
            [&](Entries& e) { std::erase_if(e, [](const auto& x) { return x.first.rfind("texture", 0) != 0; }); }, true,
            nullptr,
            [](CCParticleSystemQuad& s) {
                // Missing numbers count as 0, so this is a system with room for no particles, and
                // updating it must still work.
                EXPECT_EQ(s.totalParticles(), 0u);
                s.update(1);
                EXPECT_EQ(s.particleCount(), 0u);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages of the case before would otherwise satisfy the search for this one's text.
        log->lines.clear();
        // All cases use the same texture name, so a picture cached by an earlier case could stand
        // in for the damaged one.
        CCTextureCache::purgeSharedTextureCache();
        // Each case starts from a fresh, undamaged list and applies just its own damage.
        Entries entries = particleFileEntries();
        c.damage(entries);
        std::string path = textureTestPath("damaged.plist");
        std::string text = particlePlist(entries);
        writeTestFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        Ref<CCParticleSystemQuad> system = CCParticleSystemQuad::particleWithFile(path);
        EXPECT_EQ(bool(system), c.made);
        if (c.logged) {
            EXPECT_TRUE(log->mentions(c.logged)) << testing::PrintToString(log->lines);
        }
        if (system && c.check)
            c.check(*system);
    }
    log->lines.clear();
    EXPECT_FALSE(CCParticleSystemQuad::particleWithFile(textureTestPath("missing.plist")));
    EXPECT_TRUE(log->mentions("Particles: file not found"));
    // The content is a single opening tag that is never closed, so the file exists but cannot be
    // parsed.
    writeTestFile(textureTestPath("array.plist"), { '<', 'p', 'l', 'i', 's', 't', '>' });
    EXPECT_FALSE(CCParticleSystemQuad::particleWithFile(textureTestPath("array.plist")));
    EXPECT_FALSE(CCParticleSystemQuad::particleWithFile(""));
    EXPECT_FALSE(CCParticleSystemQuad::particleWithFile("../../../etc/passwd")) << "not a resource name";
    // An entry left behind by a refused system would be called in this tick.
    CCScheduler::sharedScheduler()->tick(0.1f); // refused systems were taken off the scheduler
}

// The quad renderer

TEST_F(Engine_CCParticleSystem, QuadCornersFollowSizePositionAndClockwiseRotation)
{
    Ref<CCParticleSystemQuad> system = CCParticleSystemQuad::particleWithTotalParticles(2);
    // Filled by hand and passed straight to the renderer, so neither emission nor motion has a
    // part in the result.
    sCCParticle p;
    p.size = 10;
    p.color = { 1, 0.5f, 0, 2 };
    system->updateQuadWithParticle_newPosition(p, ccp(100, 50));
    // Refers to the quad's memory and is not a copy, so it also shows what the second call below
    // writes.
    const ccV3F_C4B_T2F_Quad& q = system->quads()[0];
    EXPECT_EQ(q.bl.vertices.x, 95);
    EXPECT_EQ(q.bl.vertices.y, 45);
    EXPECT_EQ(q.tr.vertices.x, 105);
    EXPECT_EQ(q.tr.vertices.y, 55);
    // 0.5 x 255 = 127.5 is cut to 127, and the blue channel of 0 stays 0; alpha 2 is limited
    // before it becomes a byte, where it could wrap around.
    EXPECT_EQ(q.tl.colors, ccc4(255, 127, 0, 255)) << "channels past 1 stay at 255";

    // A clockwise quarter turn takes the offset (x, y) to (y, -x). The bottom left corner at (-5,
    // -5) moves to (-5, 5), which is (95, 55), and the top right one to (105, 45).
    p.rotation = 90;
    system->updateQuadWithParticle_newPosition(p, ccp(100, 50));
    EXPECT_NEAR(q.bl.vertices.x, 95, 1e-4);
    EXPECT_NEAR(q.bl.vertices.y, 55, 1e-4);
    EXPECT_NEAR(q.tr.vertices.x, 105, 1e-4);
    EXPECT_NEAR(q.tr.vertices.y, 45, 1e-4);

    const uint16_t* i = system->indices();
    // Six indices for each quad, so 6 to 11 belong to the second, whose vertices are 4 to 7. Its
    // two triangles share the edge between 5 and 6.
    EXPECT_EQ(std::vector<uint16_t>(i + 6, i + 12), (std::vector<uint16_t> { 4, 5, 6, 7, 6, 5 }));
}

TEST_F(Engine_CCParticleSystem, TextureRectangleGivesCoordinatesWithTheTopRowAtVTop)
{
    Ref<CCParticleSystemQuad> system = CCParticleSystemQuad::particleWithTotalParticles(3);
    system->setTexture_withRect(textureWithPixels(64, 64), CGRectMake(0, 0, 32, 32));
    // Coordinates are written for the whole capacity at once, though no particle exists yet. 32 of
    // 64 pixels give 0.5, and v grows downwards from the top row.
    for (uint32_t i = 0; i < 3; ++i) {
        const ccV3F_C4B_T2F_Quad& q = system->quads()[i];
        EXPECT_EQ(q.tl.texCoords.u, 0);
        EXPECT_EQ(q.tl.texCoords.v, 0);
        EXPECT_EQ(q.br.texCoords.u, 0.5f);
        EXPECT_EQ(q.br.texCoords.v, 0.5f);
        EXPECT_EQ(q.bl.texCoords.v, 0.5f);
    }
    // A 4 x 4 piece of an 8 x 8 picture, moved by one pixel. The frame's offset has no place in a
    // particle's quad, so a frame with one is refused.
    Ref<CCSpriteFrame> offset = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
        textureWithPixels(8, 8), CGRectMake(0, 0, 4, 4), false, ccp(1, 0), CGSizeMake(8, 8));
    EXPECT_THROW(system->setDisplayFrame(*offset), platform::AssertionFailedException);
}

TEST_F(Engine_CCParticleSystem, QuadSystemDrawsItsParticlesWhereTheyAre)
{
    // Made before the system, so that the drawing below goes to a surface whose pixels can be read
    // back.
    TestCanvas canvas(32, 32);
    ccRandomSeed(5);
    Ref<CCParticleSystemQuad> system = CCParticleSystemQuad::particleWithTotalParticles(4);
    system->setTexture(textureWithPixels(2, 2, { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF }));
    system->setPositionType(kCCPositionTypeGrouped);
    system->setPosition(ccp(8, 8));
    system->setLife(10);
    system->setStartColor({ 0, 1, 0, 1 });
    system->setEndColor({ 0, 1, 0, 1 });
    system->setStartSize(6);
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);

    // The step is 0 throughout this test, so the particle is drawn exactly where it was born.
    system->update(0); // no particles: a draw of nothing
    system->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    system->addParticle();
    system->update(0);
    system->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<uint8_t> pixels = canvas.pixels();
    // The pixel rows are stored from the top and the test counts y from the bottom, hence 31 - y.
    // Each pixel takes 4 bytes, with red at index 0 and green at index 1.
    auto at = [&](int x, int yFromBottom) { return &pixels[(size_t(31 - yFromBottom) * 32 + size_t(x)) * 4]; };
    // The square has sides of 6 around (8, 8), so it covers about 5 to 11 on both axes and leaves
    // (20, 20) untouched.
    EXPECT_EQ(at(8, 8)[1], 255) << "the particle's square around the node's origin";
    EXPECT_EQ(at(8, 8)[0], 0);
    EXPECT_EQ(at(20, 20)[1], 0) << "nothing elsewhere";
}

TEST_F(Engine_CCParticleSystem, SystemShownBetweenItsUpdateAndTheDrawDrawsOnlyWhatTheUpdateWrote)
{
    TestCanvas canvas(16, 16);
    Ref<CCParticleSystemQuad> system = CCParticleSystemQuad::particleWithTotalParticles(10);
    system->setLife(5);
    system->setEmissionRate(10);
    system->setVisible(false);
    // 0.35 s at ten per second gives three particles, but a hidden system does not pass them to
    // the renderer.
    system->update(0.35f); // emitted, but not written for drawing
    ASSERT_EQ(system->particleCount(), 3u);
    system->setVisible(true); // as an action of the same frame may do
    // The draw must go by the number of particles written, not by particleCount(), which is 3 here
    // while no quad has been filled.
    system->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The next visible update writes all three, even though no time passes.
    system->update(0);
    EXPECT_EQ(system->particleIdx(), 3u);
}

// The point renderer

TEST_F(Engine_CCParticleSystem, PointSystemRefusesSpinAndSizesBeyondPoints)
{
    TestCanvas canvas(16, 16);
    Ref<CCParticleSystemPoint> system = CCParticleSystemPoint::particleWithTotalParticles(2);
    // -1 is accepted as an end size, where it is a special value, but refused as a start size
    // below. 64 is the largest size taken and 65 the first one refused.
    system->setEndSize(-1);
    system->setEndSize(64);
    EXPECT_THROW(system->setEndSize(65), platform::AssertionFailedException);
    EXPECT_THROW(system->setStartSize(-1), platform::AssertionFailedException);
    EXPECT_THROW(system->setStartSpin(10), platform::AssertionFailedException);
    // Zero spin is allowed; only a spin other than 0 is refused, because points cannot be turned.
    system->setStartSpin(0);

    system->setStartSize(4);
    system->setLife(5);
    system->setStartColor({ 1, 0, 0, 1 });
    system->update(0);
    system->visit(); // no particles: returns before touching GL
    system->addParticle();
    system->update(0);
    // The vertex holds the particle's size and its colour as bytes, written by the update before
    // anything is drawn.
    EXPECT_EQ(system->vertices()[0].size, 4);
    EXPECT_EQ(system->vertices()[0].color, ccc4(255, 0, 0, 255));
    system->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Presets

TEST_F(Engine_CCParticleSystem, PresetsTakeTheirCapacityRateAndBlending)
{
    struct Case {
        const char* name;
        // A function and not a finished system, so each preset is built inside its own loop pass
        // and trace message.
        std::function<Ref<CCParticleSystemQuad>()> make;
        uint32_t capacity;
        float rate;
        float duration;
        bool additive;
    };
    // Rates are written as the division they come from where the result is not a round number. The
    // explosion is the one preset with an end: 700 particles over its duration of 0.1 s make 7000
    // per second.
    const std::vector<Case> cases = {
        { "fireworks", [] { return CCParticleFireworks::node(); }, 1500, 1500 / 3.5f, -1, false },
        { "fire", [] { return CCParticleFire::node(); }, 250, 250 / 3.0f, -1, true },
        { "sun", [] { return CCParticleSun::node(); }, 350, 350, -1, true },
        { "galaxy", [] { return CCParticleGalaxy::node(); }, 200, 50, -1, true },
        { "flower", [] { return CCParticleFlower::node(); }, 250, 62.5f, -1, true },
        { "meteor", [] { return CCParticleMeteor::node(); }, 150, 75, -1, true },
        { "spiral", [] { return CCParticleSpiral::node(); }, 500, 500 / 12.0f, -1, false },
        { "explosion", [] { return CCParticleExplosion::node(); }, 700, 7000, 0.1f, false },
        { "smoke", [] { return CCParticleSmoke::node(); }, 200, 50, -1, false },
        { "snow", [] { return CCParticleSnow::node(); }, 700, 10, -1, false },
        { "rain", [] { return CCParticleRain::node(); }, 1000, 20, -1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CCParticleSystemQuad> system = c.make();
        ASSERT_TRUE(system);
        EXPECT_EQ(system->totalParticles(), c.capacity);
        EXPECT_FLOAT_EQ(system->emissionRate(), c.rate);
        EXPECT_FLOAT_EQ(system->duration(), c.duration);
        EXPECT_EQ(system->blendAdditive(), c.additive);
        EXPECT_EQ(system->endSize(), kCCParticleStartSizeEqualToEndSize);
        // 0.2 s is enough for the slowest preset, snow, which at ten per second emits two
        // particles. The explosion must emit before its shorter duration ends it.
        system->update(0.2f);
        EXPECT_GT(system->particleCount(), 0u);
    }
    CCDirector::setSharedDirector(nullptr); // the one made on first use above
    Ref<CCDirector> director = makeRef<CCDirector>();
    CCDirector::setSharedDirector(director);
    // The size has to be set before a preset is made, because the presets take the window size
    // while they are being initialized.
    director->reshapeProjection(CGSizeMake(480, 320));
    Ref<CCParticleSnow> snow = CCParticleSnow::node();
    // Half of 480 is 240, and 320 + 10 = 330 puts the source above the upper edge. A variance of
    // 240 to both sides covers the full width.
    EXPECT_EQ(snow->position(), ccp(240, 330)) << "just above the window";
    EXPECT_EQ(snow->posVar(), ccp(240, 0)) << "across its width";
    EXPECT_EQ(CCParticleFire::node()->position(), ccp(240, 60));

    Ref<CCParticleFire> small = makeRef<CCParticleFire>();
    // 30 particles with the fire's life of 3 s give 10 per second, against 250 / 3 for its
    // standard capacity.
    ASSERT_TRUE(small->initWithTotalParticles(30));
    EXPECT_FLOAT_EQ(small->emissionRate(), 10) << "the rate follows the capacity given";
}
