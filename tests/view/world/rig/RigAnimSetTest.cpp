// Rig animation sets: files written by the content tool's writer read back through
// the game's reader; sampling (rotation turns, easing, wrap to the first segment,
// the end of the animation, stepped channels); events per time window and per loop;
// damaged files refused as a whole.

#include "RigSample.h"
#include "RigSetWriter.h"

#include "platform/foundation/Assert.h"
#include "view/world/rig/LGRigAnimDef.h"
#include "view/world/rig/LRigAnimSetDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Builds small rig sets in memory, has the writer turn them into bytes and feeds these to
// LRigAnimSetDef::initWithData, whose animations are then looked up by name in the definition
// registry. The registry is global, so the fixture empties it before and after each test, and the
// sampling loops that load probe_anim anew empty it between cases. Evaluation pushes a pose into a
// bones target; the capture here keeps a copy of the last one for the checks. The damage test
// patches a good file at fixed offsets and at offsets read from that file.
struct RigBonesCapture final : LGRigBonesTarget {
    std::vector<LGRigBoneTag> bones;
    // Copies the tags, so the pose can be read after the caller's array is gone. assign also drops
    // the previous pose, so one capture can serve several evaluations.
    void updateBones_count(const LGRigBoneTag* posed, int32_t count) override { bones.assign(posed, posed + count); }
};

class RigAnimSetTest : public ::testing::Test {
protected:
    // Definitions left by an earlier test would let a lookup succeed for an animation that this
    // test's file never registered.
    void SetUp() override { LGameDefinition::clearDefinitions(); }
    void TearDown() override { LGameDefinition::clearDefinitions(); }

    // Empty bytes are the writer's sign of failure, with the reason in `error`. The check is an
    // EXPECT because gtest's ASSERT macros need a function that returns void.
    static std::vector<uint8_t> bytesOf(const content::RigSet& set)
    {
        std::string error;
        std::vector<uint8_t> bytes = content::writeRigSet(set, error);
        EXPECT_FALSE(bytes.empty()) << error;
        return bytes;
    }
    // Loading registers the animations as a side effect, so callers may drop the returned Ref and
    // still find them through LGRigAnimDef::definition.
    static Ref<LRigAnimSetDef> read(const content::RigSet& set)
    {
        Ref<LRigAnimSetDef> def = makeRef<LRigAnimSetDef>();
        platform::Expected<void> read = def->initWithData(bytesOf(set));
        EXPECT_TRUE(read) << (read ? "" : read.error().localizedDescription());
        return def;
    }
};

// One animation of `frames` frames with a static bone and one animated bone whose
// track is the given segments.
content::RigSet oneTrackSet(int16_t frames, uint16_t channels, std::vector<content::RigSegment> segments)
{
    content::RigAnimation animation;
    animation.name = "probe_anim";
    animation.frameCount = frames;
    // With 0.1 s per frame, 10 frames last 1 s, so in those tests seconds and the 0 to 1 parameter
    // are the same number.
    animation.secondsPerFrame = 0.1f;
    animation.width = 40;
    animation.height = 30;
    animation.gfxKeys = { "body", "arm" };
    // Bone 0 has no track, so evaluation leaves it out and the captured pose holds bone 1 alone.
    content::RigBone still;
    still.gfxKey = "body";
    still.rest.gfxKeyIndex = 0;
    content::RigBone moving;
    moving.gfxKey = "arm";
    // The rest values differ from the values the tests put in their segments, so a channel that
    // falls back to the rest pose can be told from a sampled one.
    moving.rest.x = 3;
    moving.rest.y = -2;
    moving.rest.rotation = 45;
    moving.rest.gfxKeyIndex = 1;
    moving.track = content::RigTrack { channels, std::move(segments) };
    animation.bones = { still, moving };
    return { "probe", { animation } };
}

// Pose fields not set here, such as y, keep the defaults of the pose type and play no part unless
// the track's channel mask names them.
content::RigSegment segment(uint8_t length, float rotation, float x, int8_t visible, bool negative = false,
    int8_t ease = 0, bool interpolate = true)
{
    content::RigSegment s;
    s.length = length;
    s.turnsNegative = negative;
    s.ease = ease;
    s.interpolate = interpolate;
    s.pose.rotation = rotation;
    s.pose.x = x;
    s.pose.visible = visible;
    return s;
}

// y is not in this mask, so the sampled y has to stay at the rest value -2.
constexpr uint16_t kTurnMoveShow = content::kRigRotation | content::kRigX | content::kRigVisible;

TEST_F(RigAnimSetTest, ReadsWhatTheWriterWrote)
{
    Ref<LRigAnimSetDef> set = read(content::samplePetRigSet());
    EXPECT_EQ(set->definitionIdentifier(), "pets");
    // Six behaviours for each of the two rigs.
    ASSERT_EQ(set->animationNames().size(), 12u);
    for (const char* behavior : { "walk", "sad", "idle", "dance", "static", "talk" }) {
        Ref<LGRigAnimDef> bird = LGRigAnimDef::definition(std::string("bird_") + behavior + "_fl");
        ASSERT_TRUE(bird) << behavior;
        EXPECT_EQ(bird->boneCount(), 8) << behavior;
        EXPECT_EQ(bird->boneGfxKeyAtIndex(5), "wing") << behavior;
    }
    Ref<LGRigAnimDef> walk = LGRigAnimDef::definition("quad_walk_fl");
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->frameCount(), 16);
    // 16 frames at 15 per second, about 1.067 s.
    EXPECT_FLOAT_EQ(walk->duration(), 16.0f / 15);
    EXPECT_EQ(walk->boneCount(), 10);
    EXPECT_EQ(walk->animatedBoneCount(), 7);
    EXPECT_EQ(walk->boneGfxKeyCount(), 6u);
    EXPECT_EQ(walk->boneGfxKeyAtIndex(5), "ear");
    // Goes by bone (0 to 9) and gives that bone's own key, while boneGfxKeyAtIndex goes by place
    // in the animation's table of six keys (0 to 5).
    EXPECT_EQ(walk->gfxKeyForBoneAtIndex(9), "ear_r");
    EXPECT_EQ(walk->size().width, 80);
    EXPECT_EQ(walk->anchor().x, 0.5f);
    // 6 is the first index past the key table, -1 lies just before the bones, and count() is one
    // past the last string. These must assert instead of reading out of range.
    EXPECT_THROW(walk->boneGfxKeyAtIndex(6), platform::AssertionFailedException);
    EXPECT_THROW(walk->gfxKeyForBoneAtIndex(-1), platform::AssertionFailedException);
    EXPECT_THROW(set->stringTable()->stringAtIndex(set->stringTable()->count()), platform::AssertionFailedException);
    EXPECT_TRUE(LGRigAnimDef::definition("quad_talk_fl"));

    LGRig rig;
    // The rig needs its bones allocated before the file's rest pose is converted into them, since
    // the next call fills boneCount entries.
    LGRigAlloc(rig, walk->boneCount());
    LGRigSetRigBonesFromFileBones(rig.bones.get(), walk->bones(), rig.boneCount);
    EXPECT_EQ(rig.bones[7].position.x, 20); // the head on the left: the pet faces left
    EXPECT_EQ(rig.bones[7].position.y, 46);
    EXPECT_EQ(rig.bones[8].rotation, 10);
    EXPECT_EQ(rig.bones[8].gfxKeyIndex, 5);
    // A rig that still holds bones cannot be allocated again; LGRigFree has to come first, and it
    // puts boneCount back to 0.
    EXPECT_THROW(LGRigAlloc(rig, 3), platform::AssertionFailedException);
    LGRigFree(rig);
    EXPECT_EQ(rig.boneCount, 0);
}

TEST_F(RigAnimSetTest, AnimationAreaStartsAtTheNextMultipleOf128)
{
    // The offsets start at byte 28 and take 4 bytes per animation: 28 + 25 * 4 = 128 just fits,
    // while 28 + 26 * 4 = 132 spills over and moves the area to 256.
    EXPECT_EQ(LRAFAnimationAreaOffset(25), 128u);
    EXPECT_EQ(LRAFAnimationAreaOffset(26), 256u);
    for (size_t count : { 25u, 26u }) {
        content::RigSet set = oneTrackSet(4, content::kRigRotation, { segment(4, 0, 0, 1) });
        content::RigAnimation base = set.animations[0];
        set.animations.clear();
        for (size_t i = 0; i < count; ++i) {
            set.animations.push_back(base);
            set.animations.back().name = "anim_" + std::to_string(i);
        }
        std::vector<uint8_t> bytes = bytesOf(set);
        // Animation offsets count from the start of the area, not of the file, so the first is 0
        // whether the area lies at 128 or at 256.
        EXPECT_EQ(bytes[28] | (bytes[29] << 8), 0) << "the first animation starts the area";
        Ref<LRigAnimSetDef> def = makeRef<LRigAnimSetDef>();
        ASSERT_TRUE(def->initWithData(bytes));
        EXPECT_EQ(def->animationNames().size(), count);
        // The last animation is found through the last offset before the area. The registry is not
        // emptied between the passes, but anim_25 cannot come from the first pass, which ends at
        // anim_24.
        EXPECT_TRUE(LGRigAnimDef::definition("anim_" + std::to_string(count - 1)));
    }
}

// One row of the table: `negative` goes to both segments, `t` runs from 0 to 1 over the 8 frames,
// and the last three fields are the pose expected of bone 1.
struct SampleCase {
    const char* what;
    bool negative;
    float t;
    float rotation;
    float x;
    int visible;
};

// Two segments of 4 frames: (-170°, x 0, shown) then (170°, x 10, hidden).
TEST_F(RigAnimSetTest, SamplesTheSegmentsAsTheTableSays)
{
    // t * 8 is the frame, so 0.25 and 0.75 fall half way through the first and the second segment.
    // From -170 to 170 the plain turn is 340, giving -170 + 170 = 0; the negative turn is 340 -
    // 360 = -20, giving -170 - 10 = -180. Back to the first segment the plain turn is -340 + 360 =
    // 20, giving 180 at the middle and 190 at the end: angles are not folded back into one turn.
    const SampleCase cases[] = {
        { "start of the first segment: its own values", false, 0.0f, -170, 0, 1 },
        { "half way: -170 to 170 turns through +340", false, 0.25f, 0, 5, 1 },
        { "half way, negative turn: through -20", true, 0.25f, -180, 5, 1 },
        { "last segment interpolates toward the first; stepped byte from the found one", false, 0.75f, 180, 5, 0 },
        { "last segment, negative turn: -340 becomes -340", true, 0.75f, 0, 5, 0 },
        { "t = 1 samples the last frame with fraction 1: the target values", false, 1.0f, 190, 0, 0 },
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row loads probe_anim again; clearing first makes sure the lookup below finds this
        // row's animation.
        LGameDefinition::clearDefinitions();
        read(oneTrackSet(8, kTurnMoveShow, { segment(4, -170, 0, 1, c.negative), segment(4, 170, 10, 0, c.negative) }));
        Ref<LGRigAnimDef> anim = LGRigAnimDef::definition("probe_anim");
        RigBonesCapture capture;
        anim->evaluateAtParameterizedTime_toModel(c.t, capture);
        ASSERT_EQ(capture.bones.size(), 1u) << "only the bone with a track is posed";
        const LGRigBoneTag& bone = capture.bones[0];
        EXPECT_EQ(bone.boneId, 1);
        EXPECT_NEAR(bone.rotation, c.rotation, 0.02);
        EXPECT_NEAR(bone.position.x, c.x, 1e-4);
        EXPECT_EQ(bone.position.y, -2) << "channels not in the mask keep the rest pose";
        // Visibility is not blended: at t = 1 it is still the second segment's 0, although x has
        // already reached the first segment's value.
        EXPECT_EQ(bone.visible, c.visible);
        EXPECT_EQ(bone.gfxKeyIndex, 1);
    }
}

TEST_F(RigAnimSetTest, EasesInAndOutByTheSegmentsEaseByte)
{
    // The weights follow a power curve with exponent 1 + |ease| / 100. Half way, 50 gives 1 -
    // 0.5^1.5 = 0.646, -50 gives 0.5^1.5 = 0.354 and 100 gives 1 - 0.5^2 = 0.75, so positive
    // values run ahead of linear and negative ones lag.
    const struct {
        int8_t ease;
        double weight;
    } cases[] = { { 0, 0.5 }, { 50, 1 - std::pow(0.5, 1.5) }, { -50, std::pow(0.5, 1.5) }, { 100, 0.75 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.ease));
        LGameDefinition::clearDefinitions();
        // x goes from 0 to 10 over the first segment, so at frame 2 it is ten times the weight,
        // about 6.46 for ease 50. The ease byte that counts is that of the segment being left.
        read(oneTrackSet(8, content::kRigX, { segment(4, 0, 0, 1, false, c.ease), segment(4, 0, 10, 1) }));
        RigBonesCapture capture;
        LGRigAnimDef::definition("probe_anim")->evaluateAtParameterizedTime_toModel(0.25f, capture);
        EXPECT_NEAR(capture.bones[0].position.x, 10 * c.weight, 1e-4);
    }
}

TEST_F(RigAnimSetTest, HeldSegmentsAndFramesPastTheTrack)
{
    // A held segment keeps its values; frames after the last segment show the rest pose.
    read(oneTrackSet(10, kTurnMoveShow, { segment(4, 30, 2, 0, false, 0, false), segment(2, 60, 4, 1) }));
    Ref<LGRigAnimDef> anim = LGRigAnimDef::definition("probe_anim");
    RigBonesCapture capture;
    // The segments cover 4 + 2 = 6 of the 10 frames. Blending at frame 2.5 would move the rotation
    // from 30 toward 60; the held segment must give exactly its own values.
    anim->evaluateAtTime_toModel(0.25f, capture); // frame 2.5 of 10
    EXPECT_NEAR(capture.bones[0].rotation, 30, 0.02);
    EXPECT_NEAR(capture.bones[0].position.x, 2, 1e-4);
    anim->evaluateAtTime_toModel(0.75f, capture); // frame 7.5: no segment
    EXPECT_EQ(capture.bones[0].rotation, 45);
    EXPECT_EQ(capture.bones[0].position.x, 3);
    EXPECT_EQ(capture.bones[0].visible, 1);
    // A parameter below 0 breaks a precondition and asserts; it is not clamped to the start.
    EXPECT_THROW(anim->evaluateAtParameterizedTime_toModel(-0.1f, capture), platform::AssertionFailedException);
}

TEST_F(RigAnimSetTest, EventsOfATimeWindowAndOfEveryLoop)
{
    content::RigSet set = oneTrackSet(10, content::kRigX, { segment(10, 0, 0, 1) });
    // The writer passes payloads on unchecked, so the bad ones at frames 7 and 8 reach the reader,
    // which drops them and still accepts the file. Indexes into events() count the kept ones: 1 is
    // frame 5 and 2 is frame 9.
    set.animations[0].events = { { 0, "{\"at\": \"start\"}" }, { 5, "{\"at\": \"middle\"}" }, { 7, "not json" },
        { 8, "[1, 2]" }, { 9, "{\"at\": \"end\"}" } };
    read(set);
    Ref<LGRigAnimDef> anim = LGRigAnimDef::definition("probe_anim");
    ASSERT_EQ(anim->events().size(), 3u) << "payloads that are not JSON objects are dropped";
    EXPECT_EQ(anim->events()[1]->payload()["at"].stringValue(), "middle");
    EXPECT_FLOAT_EQ(anim->events()[2]->triggerTime(), 0.9f);

    // Events trigger at 0, 0.5 and 0.9 s. A window includes its start and excludes its finish; a
    // start later than the finish means playback wrapped, so 0.85 to 0.05 covers 0.85 to the end
    // and then 0 to 0.05.
    auto frames = [&](float start, float finish) {
        std::vector<int> found;
        for (const Ref<LGRigAnimEvent>& event : anim->eventsBetweenStartTime_finishTime(start, finish))
            found.push_back(event->frame());
        return found;
    };
    EXPECT_EQ(frames(0.0f, 0.5f), std::vector<int>({ 0 })) << "an event at the finish is in the next window";
    EXPECT_EQ(frames(0.5f, 0.95f), std::vector<int>({ 5, 9 }));
    EXPECT_EQ(frames(0.95f, 0.2f), std::vector<int>({ 0 })) << "wrapped window";
    EXPECT_EQ(frames(0.85f, 0.05f), std::vector<int>({ 0, 9 })) << "wrapped window keeps file order";
    EXPECT_TRUE(frames(0.1f, 0.3f).empty());

    // Windows of a looping playback at uneven steps: every event once each time
    // playback passes it, across the wrap too.
    std::map<int, int> fired;
    const double duration = anim->duration();
    float last = 0;
    double elapsed = 0;
    for (int step = 0; step < 90; ++step) {
        // The steps cycle through 0.0731, 0.1044 and 0.1357 s, far shorter than the 1 s loop, so
        // one window wraps at most once.
        elapsed += 0.0731 + 0.0313 * (step % 3);
        const float now = float(std::fmod(elapsed, duration));
        for (const Ref<LGRigAnimEvent>& event : anim->eventsBetweenStartTime_finishTime(last, now))
            ++fired[event->frame()];
        // Each window starts where the last one finished; a gap would lose events and an overlap
        // would fire them twice.
        last = now;
    }
    for (const Ref<LGRigAnimEvent>& event : anim->events()) {
        // One pass when playback first reaches the trigger time, and one more per full loop after
        // it. The 90 steps add up to 9.396 s, so the event at 0.5 s is due floor(8.896) + 1 = 9
        // times and the one at 0 is due 10 times.
        const int passes = int(std::floor((elapsed - event->triggerTime()) / duration)) + 1;
        EXPECT_EQ(fired[event->frame()], passes) << event->frame();
    }
    // Makes sure that playback really wrapped many times, so the counts above say something about
    // the wrap.
    EXPECT_GE(fired[0], 8);
}

// Damaged files: each mutation of a good file is refused as a whole.
TEST_F(RigAnimSetTest, DamagedFilesAreRefusedAndRegisterNothing)
{
    const std::vector<uint8_t> good = bytesOf(content::samplePetRigSet());
    // Writes the low byte first, the order in which the file stores its numbers.
    auto u16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    auto u32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    // The sample's 12 animations need 28 + 12 * 4 = 76 bytes, which rounds up to 128. The sums
    // below read only the low 16 bits of each offset, so they hold while the sample's offsets stay
    // under 65536.
    const size_t area = 128;
    // Offsets nest: the animation's counts from the area, its tables from its own block, and a
    // bone's track from the track table. A change of the file layout has to be carried into these
    // sums.
    const size_t block = area + (good[28] | (good[29] << 8));
    const size_t bones = block + (good[block + 36] | (good[block + 37] << 8));
    const size_t tracks = block + (good[block + 44] | (good[block + 45] << 8));
    // Bone records are 40 bytes long, so bones + 40 is bone 1. It must have a track, or the track
    // cases below would damage something else.
    const size_t firstTrack = tracks + (good[bones + 40 + 8] | (good[bones + 40 + 9] << 8)); // bone 1
    const size_t table = good[20] | (good[21] << 8);

    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        { "shorter than the header", [](auto& b) { b.resize(20); } },
        { "cut before the string table ends", [](auto& b) { b.resize(b.size() - 1); } },
        { "animation count past the file", [&](auto& b) { u32(b, 12, 0x10000000); } },
        { "negative animation count", [&](auto& b) { u32(b, 12, 0xFFFFFFFF); } },
        { "string table offset past the file", [&](auto& b) { u32(b, 20, uint32_t(b.size() + 1)); } },
        { "set name index past the strings", [&](auto& b) { u32(b, 8, 5000); } },
        { "string length past the file", [&](auto& b) { u32(b, table + 8, 0x7FFFFFFF); } },
        { "negative string offset", [&](auto& b) { u32(b, table + 4, 0xFFFFFFF0); } },
        { "animation offset past the file", [&](auto& b) { u32(b, 28, 0x7FFFFF00); } },
        { "animation name index past the strings", [&](auto& b) { u16(b, block + 8, 4000); } },
        { "no frames", [&](auto& b) { u16(b, block + 10, 0); } },
        { "seconds per frame not a number", [&](auto& b) { u32(b, block + 12, 0x7FC00000); } },
        { "more bones than the bone stack holds", [&](auto& b) { u16(b, block + 32, 300); } },
        { "animated bone count above the tracks", [&](auto& b) { u16(b, block + 34, 9); } },
        { "bone records past the file", [&](auto& b) { u32(b, block + 36, 0x7FFFFFF0); } },
        { "event records past the file", [&](auto& b) { u32(b, block + 56, 0x00100000); } },
        { "graphics key table past the file", [&](auto& b) { u32(b, block + 60, 0x7FFFFFF0); } },
        { "graphics key string past the strings",
            [&](auto& b) {
                const size_t keys = block + (b[block + 60] | (b[block + 61] << 8));
                u16(b, keys, 9000);
            } },
        { "bone id not its position", [&](auto& b) { u16(b, bones + 40 * 3 + 2, 7); } },
        { "bone graphics key string past the strings", [&](auto& b) { u16(b, bones + 4, 9000); } },
        { "rest graphics key index past the key table", [&](auto& b) { b[bones + 33] = 6; } },
        { "track past the file", [&](auto& b) { u32(b, bones + 40 + 8, 0x7FFFFF00); } },
        { "segment count past the file", [&](auto& b) { u16(b, firstTrack, 0xFFFF); } },
        { "segment stride smaller than its samples", [&](auto& b) { u16(b, firstTrack + 6, 2); } },
        { "channel mask wider than the stride", [&](auto& b) { u16(b, firstTrack + 2, 0x1FFE); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so that damage does not add up and a refusal can be put down to
        // the one field changed.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        Ref<LRigAnimSetDef> def = makeRef<LRigAnimSetDef>();
        platform::Expected<void> read = def->initWithData(bytes);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().domain, LRigAnimSetErrorDomain);
        // The registry is not cleared between cases, so a single definition registered by a
        // damaged file would fail this check here and in the cases after it.
        EXPECT_EQ(LGRigAnimDef::allDefinitions(), nullptr) << "nothing of a damaged file is registered";
    }
    // Every shorter prefix of a good file is refused (the string table is at its end).
    for (size_t length = 0; length < good.size(); length += 7) {
        Ref<LRigAnimSetDef> def = makeRef<LRigAnimSetDef>();
        EXPECT_FALSE(def->initWithData(std::vector<uint8_t>(good.begin(), good.begin() + long(length)))) << length;
    }
    Ref<LRigAnimSetDef> def = makeRef<LRigAnimSetDef>();
    // The untouched bytes still load, so the refusals above come from the damage and not from the
    // sample.
    EXPECT_TRUE(def->initWithData(good));
}

TEST_F(RigAnimSetTest, SampledGraphicsKeyIndexOutsideTheTableIsRefused)
{
    content::RigSet set = oneTrackSet(4, content::kRigGfxKey, { segment(4, 0, 0, 1) });
    // The keys are body and arm, so 1 is the highest index that names one.
    set.animations[0].bones[1].track->segments[0].pose.gfxKeyIndex = 1;
    std::vector<uint8_t> bytes = bytesOf(set);
    // The key index is the segment's only sample: find it by its value after the
    // segment header (length 4, interpolate).
    size_t at = 0;
    // The last match wins. A match lies at 4 or above, which leaves 0 free to mean that none was
    // found.
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        if (bytes[i + 1] == 4 && bytes[i + 2] == 2 && bytes[i + 3] == 0 && bytes[i + 4] == 1)
            at = i + 4;
    ASSERT_NE(at, 0u);
    bytes[at] = 2; // two keys: 0 and 1
    EXPECT_FALSE(makeRef<LRigAnimSetDef>()->initWithData(bytes));
    // 255 lies outside the table too, but it means no graphics key and is exempt from the range
    // check.
    bytes[at] = 255; // none
    EXPECT_TRUE(makeRef<LRigAnimSetDef>()->initWithData(bytes));
}

TEST(RigSetWriter, RefusesWhatTheFormatCannotHold)
{
    std::string error;
    content::RigSet set = oneTrackSet(4, content::kRigX, { segment(4, 0, 0, 1) });
    // The set has two keys, 0 and 1, so 2 is the first index that names none.
    set.animations[0].bones[1].rest.gfxKeyIndex = 2;
    EXPECT_TRUE(content::writeRigSet(set, error).empty());
    EXPECT_FALSE(error.empty());
    // Built anew, so that the bad key index above cannot be the cause of this refusal.
    set = oneTrackSet(4, content::kRigX, { segment(4, 0, 5000, 1) });
    EXPECT_TRUE(content::writeRigSet(set, error).empty());
    set = oneTrackSet(0, content::kRigX, { segment(4, 0, 0, 1) });
    EXPECT_TRUE(content::writeRigSet(set, error).empty());
}

} // namespace
