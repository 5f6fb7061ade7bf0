/*
 * Builds sample pets in three matching parts: samplePetRigSet gives the animations,
 * samplePetGfxInfo the table of graphics that go on the bones, and samplePetRigPainter the code
 * that paints a graphic. They meet through names: species plus part, such as cat_ear, is both the
 * table's identifier and the frame name a painter is found by. Layouts and part tables are written
 * facing right, and each of the three mirrors its share (poses, anchors, pixels), so a change of
 * facing has to touch all of them.
 */
#include "RigSample.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

namespace content {

namespace {

// The graphics keys of the quad rig, in key-index order.
enum QuadKey : uint8_t { kQuadShadow, kQuadLeg, kQuadTail, kQuadBody, kQuadHead, kQuadEar };
// Same order as QuadKey: a bone's key is stored as gfxKeyIndex and these names as the animation's
// gfxKeys, so a swap would put one part's graphic on another's bone.
const std::vector<std::string> kQuadKeys = { "shadow", "leg", "tail", "body", "head", "ear" };

// A bone's rest pose; bones go back to front (bone i draws at z i × 1000).
struct BoneLayout {
    // The bone's own name; `key` picks the graphic, so leg_bl and leg_fr are two bones with one
    // leg picture.
    const char* gfxKey;
    uint8_t key;
    // Points within the 80 by 72 frame, y growing upwards, and degrees, for a pet facing right.
    float x, y, rotation;
};
// Motions address bones by position here: 1, 2, 5 and 6 are the legs, 3 the tail, 4 the body, 7
// the head, 8 and 9 the ears. Inserting or moving a row changes which bone samplePetRigSet's
// numbers mean.
const BoneLayout kQuadBones[] = {
    { "shadow", kQuadShadow, 40, 4, 0 },
    { "leg_bl", kQuadLeg, 26, 22, 0 },
    { "leg_br", kQuadLeg, 50, 22, 0 },
    { "tail", kQuadTail, 16, 34, 0 },
    { "body", kQuadBody, 40, 30, 0 },
    { "leg_fl", kQuadLeg, 30, 20, 0 },
    { "leg_fr", kQuadLeg, 54, 20, 0 },
    { "head", kQuadHead, 60, 46, 0 },
    { "ear_l", kQuadEar, 56, 56, -10 },
    { "ear_r", kQuadEar, 63, 56, 10 },
};

// The bird rig: two legs, a tail, a wing behind the body and one before it.
enum BirdKey : uint8_t { kBirdShadow, kBirdLeg, kBirdTail, kBirdBody, kBirdHead, kBirdWing };
const std::vector<std::string> kBirdKeys = { "shadow", "leg", "tail", "body", "head", "wing" };
// The Bone enum in sampleBirdAnimations repeats this order and has to follow it.
const BoneLayout kBirdBones[] = {
    { "shadow", kBirdShadow, 40, 4, 0 },
    { "leg_l", kBirdLeg, 36, 16, 0 },
    { "leg_r", kBirdLeg, 45, 16, 0 },
    { "tail", kBirdTail, 26, 28, 20 },
    { "wing_b", kBirdWing, 42, 30, 25 },
    { "body", kBirdBody, 40, 25, 0 },
    { "head", kBirdHead, 53, 40, 0 },
    { "wing_f", kBirdWing, 38, 27, -10 },
};

struct RigLayout {
    const BoneLayout* bones;
    size_t count;
    const std::vector<std::string>* keys;
};
const RigLayout kQuadRig { kQuadBones, std::size(kQuadBones), &kQuadKeys };
const RigLayout kBirdRig { kBirdBones, std::size(kBirdBones), &kBirdKeys };

// Channel values a bone moves through; one segment per value, looping back to the first.
struct QuadMotion {
    // The kRig bits of the fields that `vary` changes; each change needs its bit here.
    uint16_t channels = 0;
    std::vector<RigPose> poses; // filled from the rest pose and changed per channel
    // Frames per segment, one entry for each pose: rigAnimation reads both lists with the same
    // index.
    std::vector<uint8_t> lengths;
    int8_t ease = 0;
};

RigPose restPose(const RigLayout& rig, size_t bone)
{
    RigPose pose;
    pose.x = rig.bones[bone].x;
    pose.y = rig.bones[bone].y;
    pose.rotation = rig.bones[bone].rotation;
    pose.gfxKeyIndex = rig.bones[bone].key;
    return pose;
}

RigPose quadRest(size_t bone)
{
    return restPose(kQuadRig, bone);
}

// A motion of `count` segments of `length` frames each, every pose starting at rest
// and changed by `vary` (segment index, pose).
QuadMotion rigMotion(const RigLayout& rig, size_t bone, uint16_t channels, size_t count, uint8_t length,
    const std::function<void(size_t, RigPose&)>& vary, int8_t ease = 0)
{
    QuadMotion motion;
    motion.channels = channels;
    motion.ease = ease;
    for (size_t i = 0; i < count; ++i) {
        // A fresh rest pose for each segment, so a += in `vary` does not add up: swing(20) on a
        // bone resting at 0 gives 20, then -20.
        RigPose pose = restPose(rig, bone);
        vary(i, pose);
        motion.poses.push_back(pose);
        motion.lengths.push_back(length);
    }
    return motion;
}

QuadMotion quadMotion(size_t bone, uint16_t channels, size_t count, uint8_t length,
    const std::function<void(size_t, RigPose&)>& vary, int8_t ease = 0)
{
    return rigMotion(kQuadRig, bone, channels, count, length, vary, ease);
}

// Makes one bone for every row of the layout, moving or not, hangs a track on those that have a
// motion, and mirrors the result at the end. `frames` is stored as given and not compared with the
// segment lengths; in the quad walk these add up to it, 2 × 8 or 4 × 4 for 16.
RigAnimation rigAnimation(const RigLayout& rig, const std::string& name, int16_t frames,
    const std::vector<std::pair<size_t, QuadMotion>>& motions)
{
    RigAnimation animation;
    animation.name = name;
    animation.frameCount = frames;
    animation.secondsPerFrame = 1.0f / 15;
    animation.anchorX = 0.5f;
    animation.anchorY = 0.0f;
    animation.width = 80;
    animation.height = 72;
    animation.gfxKeys = *rig.keys;
    for (size_t b = 0; b < rig.count; ++b) {
        RigBone bone;
        bone.gfxKey = rig.bones[b].gfxKey;
        bone.rest = restPose(rig, b);
        for (const auto& [index, motion] : motions) {
            if (index != b)
                continue;
            RigTrack track;
            track.channels = motion.channels;
            for (size_t s = 0; s < motion.poses.size(); ++s) {
                RigSegment segment;
                segment.length = motion.lengths[s];
                segment.ease = motion.ease;
                segment.pose = motion.poses[s];
                track.segments.push_back(segment);
            }
            // Rotations turn the short way: a segment turning back is marked negative.
            for (size_t s = 0; s < track.segments.size(); ++s) {
                // The last segment turns towards the first one's pose, as the track loops. A track
                // of one segment compares with itself and is not marked.
                const RigSegment& next = track.segments[(s + 1) % track.segments.size()];
                track.segments[s].turnsNegative = next.pose.rotation < track.segments[s].pose.rotation;
            }
            bone.track = track;
        }
        animation.bones.push_back(bone);
    }
    // The layouts above draw the pet facing right; the town's unmirrored facing walks
    // towards the lower left, so every bone is mirrored across the frame to face left.
    auto mirror = [&](RigPose& pose) {
        // An ear at x 56 turned by -10 becomes one at x 24 turned by 10.
        pose.x = float(animation.width) - pose.x;
        pose.rotation = -pose.rotation;
    };
    for (RigBone& bone : animation.bones) {
        mirror(bone.rest);
        if (!bone.track)
            continue;
        std::vector<RigSegment>& segments = bone.track->segments;
        for (RigSegment& segment : segments)
            mirror(segment.pose);
        // Negating the rotations reverses the comparisons, so the marks are set again, and only
        // once all poses of the track are mirrored, because each looks at its neighbour. A leg
        // going 25, -25 had its first segment marked; as -25, 25 it is the second.
        for (size_t s = 0; s < segments.size(); ++s)
            segments[s].turnsNegative = segments[(s + 1) % segments.size()].pose.rotation < segments[s].pose.rotation;
    }
    return animation;
}

RigAnimation quadAnimation(
    const std::string& name, int16_t frames, const std::vector<std::pair<size_t, QuadMotion>>& motions)
{
    return rigAnimation(kQuadRig, name, frames, motions);
}

constexpr uint16_t kQuadTurn = kRigRotation;
constexpr uint16_t kQuadMove = kRigX | kRigY;

// The bird's six behaviours: it hops rather than walks and flaps where a quad dances.
std::vector<RigAnimation> sampleBirdAnimations()
{
    enum Bone : size_t { kShadow, kLegL, kLegR, kTail, kWingB, kBody, kHead, kWingF };
    auto motion = [](size_t bone, uint16_t channels, size_t count, uint8_t length,
                      const std::function<void(size_t, RigPose&)>& vary,
                      int8_t ease = 0) { return rigMotion(kBirdRig, bone, channels, count, length, vary, ease); };
    // Even segments go to +amount and odd ones to -amount, so a negative amount gives the opposite
    // phase, as the two legs use.
    auto swing
        = [](float amount) { return [amount](size_t i, RigPose& pose) { pose.rotation += i % 2 ? -amount : amount; }; };
    auto hop = [](float amount) { return [amount](size_t i, RigPose& pose) { pose.y += i % 2 ? amount : 0; }; };
    const uint16_t turn = kRigRotation, move = kRigX | kRigY;

    RigAnimation walk = rigAnimation(kBirdRig, "bird_walk_fl", 12,
        { { kLegL, motion(kLegL, turn, 2, 6, swing(20)) }, { kLegR, motion(kLegR, turn, 2, 6, swing(-20)) },
            { kBody, motion(kBody, move, 2, 6, hop(3), 50) }, { kHead, motion(kHead, move, 2, 6, hop(4), 50) },
            { kWingF, motion(kWingF, move, 2, 6, hop(3), 50) }, { kWingB, motion(kWingB, move, 2, 6, hop(3), 50) },
            { kTail, motion(kTail, turn | move, 2, 6, [](size_t i, RigPose& p) {
                 p.rotation += i ? 10 : 0;
                 p.y += i ? 3 : 0;
             }) } });
    // The steps fall on frames 0 and 6, where the legs' two segments begin.
    walk.events = { { 0, "{\"step\": \"left\"}" }, { 6, "{\"step\": \"right\"}" } };

    RigAnimation idle = rigAnimation(kBirdRig, "bird_idle_fl", 30,
        { { kHead, motion(kHead, turn, 3, 10, [](size_t i, RigPose& p) { p.rotation += i == 1 ? 15 : 0; }) },
            { kTail, motion(kTail, turn, 2, 15, swing(8)) },
            { kBody,
                motion(
                    kBody, kRigScaleY, 2, 15, [](size_t i, RigPose& p) { p.scaleY = i ? 1.04f : 1.0f; }, -40) } });

    // The head's changes are relative to rest (x 53 - 2, y 40 - 5, before mirroring), while tail
    // and wing are set with = and drop their rest angles of 20 and -10.
    RigAnimation sad = rigAnimation(kBirdRig, "bird_sad_fl", 30,
        { { kHead,
              motion(kHead, turn | move, 2, 15,
                  [](size_t i, RigPose& p) {
                      p.rotation -= i ? 25 : 18;
                      p.y -= 5;
                      p.x -= 2;
                  }) },
            { kTail, motion(kTail, turn, 1, 30, [](size_t, RigPose& p) { p.rotation = -15; }) },
            { kWingF, motion(kWingF, turn, 1, 30, [](size_t, RigPose& p) { p.rotation = -35; }) } });

    // Dance: both wings flap high and the bird bobs on the spot.
    RigAnimation dance = rigAnimation(kBirdRig, "bird_dance_fl", 16,
        { { kWingF, motion(kWingF, turn, 2, 4, [](size_t i, RigPose& p) { p.rotation = i ? 70 : -20; }) },
            { kWingB, motion(kWingB, turn, 2, 4, [](size_t i, RigPose& p) { p.rotation = i ? 80 : 10; }) },
            { kBody, motion(kBody, move, 2, 8, hop(6), 50) },
            { kHead,
                motion(kHead, move | turn, 2, 8,
                    [](size_t i, RigPose& p) {
                        p.y += i ? 6 : 0;
                        p.rotation = i ? -10 : 10;
                    }) },
            { kTail, motion(kTail, turn, 2, 8, swing(20)) } });
    dance.events = { { 0, "{\"emote\": \"note\"}" } };

    RigAnimation still = rigAnimation(kBirdRig, "bird_static_fl", 10,
        { { kHead, motion(kHead, turn, 1, 10, [](size_t, RigPose& p) { p.rotation = 4; }) } });
    // Bone indices match the layout's rows, and the head has a track because a motion was given
    // for it just above; without one this would read an empty optional.
    still.bones[kHead].track->segments[0].interpolate = false;

    // Talk: the head nods and the front wing gestures.
    RigAnimation talk = rigAnimation(kBirdRig, "bird_talk_fl", 20,
        { { kHead, motion(kHead, turn, 4, 5, swing(10)) },
            { kWingF, motion(kWingF, turn, 2, 10, [](size_t i, RigPose& p) { p.rotation = i ? 30 : -10; }) } });
    talk.events = { { 0, "{\"talk\": \"start\"}" }, { 10, "{\"talk\": \"pause\"}" } };

    return { walk, sad, idle, dance, still, talk };
}

} // namespace

RigSet samplePetRigSet()
{
    RigSet set;
    set.name = "pets";
    auto swing
        = [](float amount) { return [amount](size_t i, RigPose& pose) { pose.rotation += i % 2 ? -amount : amount; }; };
    auto bob = [](float amount) { return [amount](size_t i, RigPose& pose) { pose.y += i % 2 ? amount : 0; }; };

    // Diagonal legs swing together: 1 and 6 start at 25 degrees, 2 and 5 at -25. Body and head
    // have four segments of 4 frames with the raised poses at frames 4 and 12, one for each
    // 8-frame step.
    RigAnimation walk = quadAnimation("quad_walk_fl", 16,
        { { 1, quadMotion(1, kQuadTurn, 2, 8, swing(25)) }, { 2, quadMotion(2, kQuadTurn, 2, 8, swing(-25)) },
            { 5, quadMotion(5, kQuadTurn, 2, 8, swing(-25)) }, { 6, quadMotion(6, kQuadTurn, 2, 8, swing(25)) },
            { 4, quadMotion(4, kQuadMove, 4, 4, bob(2), 50) }, { 7, quadMotion(7, kQuadMove, 4, 4, bob(2), 50) },
            { 3, quadMotion(3, kQuadTurn, 2, 8, swing(15)) } });
    walk.events = { { 0, "{\"step\": \"left\"}" }, { 8, "{\"step\": \"right\"}" } };

    RigAnimation idle = quadAnimation("quad_idle_fl", 30,
        { { 4,
              quadMotion(
                  4, kRigScaleY, 2, 15, [](size_t i, RigPose& p) { p.scaleY = i ? 1.05f : 1.0f; }, -40) },
            { 8, quadMotion(8, kQuadTurn, 3, 10, [](size_t i, RigPose& p) { p.rotation += i == 1 ? 20 : 0; }) },
            { 3, quadMotion(3, kQuadTurn, 2, 15, swing(10)) } });

    // The head drops by 6 to y 40 and the ears by 10 to y 46; the ears' angles are set outright
    // rather than added to their rest tilt of -10 and 10.
    RigAnimation sad = quadAnimation("quad_sad_fl", 30,
        { { 7,
              quadMotion(7, kQuadTurn | kQuadMove, 2, 15,
                  [](size_t i, RigPose& p) {
                      p.rotation -= i ? 20 : 12;
                      p.y -= 6;
                  }) },
            { 8,
                quadMotion(8, kQuadTurn | kQuadMove, 1, 30,
                    [](size_t, RigPose& p) {
                        p.rotation = 70;
                        p.y -= 10;
                    }) },
            { 9, quadMotion(9, kQuadTurn | kQuadMove, 1, 30, [](size_t, RigPose& p) {
                 p.rotation = 60;
                 p.y -= 10;
             }) } });

    // Dance: hops and turns the whole body; the tail turns all the way round the negative way.
    RigAnimation dance = quadAnimation("quad_dance_fl", 24,
        { { 4,
              quadMotion(4, kQuadTurn | kQuadMove, 2, 12,
                  [](size_t i, RigPose& p) {
                      p.rotation = i ? -12 : 12;
                      p.y += i ? 6 : 0;
                  }) },
            { 7,
                quadMotion(7, kQuadTurn | kQuadMove, 2, 12,
                    [](size_t i, RigPose& p) {
                        p.rotation = i ? -15 : 15;
                        p.y += i ? 8 : 0;
                    }) },
            { 1, quadMotion(1, kQuadTurn, 2, 12, swing(30)) }, { 6, quadMotion(6, kQuadTurn, 2, 12, swing(-30)) } });
    {
        // Bone 3 gets its track by hand, after rigAnimation has mirrored and marked the others, so
        // angles and marks stand as written. Turning the negative way, -170 to 170 is 20 degrees
        // and 170 back to -170 is 340, one full turn in 24 frames. The comparison in rigAnimation
        // would leave the first of these unmarked.
        RigTrack& tail = dance.bones[3].track.emplace();
        tail.channels = kQuadTurn;
        for (float degrees : { -170.0f, 170.0f }) {
            RigSegment segment;
            segment.length = 12;
            segment.turnsNegative = true;
            segment.pose = quadRest(3);
            segment.pose.rotation = degrees;
            tail.segments.push_back(segment);
        }
    }
    dance.events = { { 0, "{\"emote\": \"note\"}" } };

    // Static: one held pose, no interpolation.
    RigAnimation still = quadAnimation(
        "quad_static_fl", 10, { { 7, quadMotion(7, kQuadTurn, 1, 10, [](size_t, RigPose& p) { p.rotation = 5; }) } });
    still.bones[7].track->segments[0].interpolate = false;

    // Talk: the head nods and the ears switch to the other graphics and back (a hidden ear at the end).
    RigAnimation talk = quadAnimation("quad_talk_fl", 20,
        { { 7, quadMotion(7, kQuadTurn, 4, 5, swing(8)) },
            { 9, quadMotion(9, kRigVisible | kRigGfxKey, 2, 10, [](size_t i, RigPose& p) {
                 // Bone 9, ear_r, is shown in the first ten-frame segment and hidden in the
                 // second.
                 p.visible = i ? 0 : 1;
                 p.gfxKeyIndex = kQuadEar;
             }) } });
    talk.events = { { 0, "{\"talk\": \"start\"}" }, { 10, "{\"talk\": \"pause\"}" } };

    set.animations = { walk, sad, idle, dance, still, talk };
    // The birds' animations follow the quads' in the same set, told apart by their name prefix.
    for (RigAnimation& animation : sampleBirdAnimations())
        set.animations.push_back(std::move(animation));
    return set;
}

namespace {

struct BonePart {
    const char* bone; // graphics key
    const char* colorKey;
    float width, height; // points
    // Fractions of the box, from its lower left while facing right. A leg's 0.85 puts the joint
    // near its top: 18 high at y 20, it reaches down to 4.7, beside the shadow at 4.
    float anchorX, anchorY;
};
const BonePart kQuadParts[] = {
    { "body", "c1", 48, 30, 0.5f, 0.5f },
    { "head", "c1", 30, 26, 0.35f, 0.4f },
    { "ear", "c2", 10, 22, 0.5f, 0.1f },
    { "leg", "c1", 9, 18, 0.5f, 0.85f },
    { "tail", "c2", 12, 12, 0.8f, 0.5f },
};
// A cat: short, wide ears in the body's colour (a bunny's tall pale ears would make it a
// bunny) and a long, thin tail.
const BonePart kCatParts[] = {
    { "body", "c1", 48, 30, 0.5f, 0.5f },
    { "head", "c1", 30, 26, 0.35f, 0.4f },
    { "ear", "c1", 18, 16, 0.5f, 0.1f },
    { "leg", "c1", 9, 18, 0.5f, 0.85f },
    { "tail", "c1", 24, 7, 0.92f, 0.5f },
};

// Any species but the cat gets the shared table. samplePetGfxInfo and the painter both ask here,
// which keeps the sizes in the table equal to those the painting is scaled by. The span points at
// static data.
std::span<const BonePart> quadPartsFor(const std::string& species)
{
    if (species == "cat")
        return kCatParts;
    return kQuadParts;
}

const BonePart kBirdParts[] = {
    { "body", "c1", 28, 22, 0.5f, 0.5f },
    { "head", "c1", 20, 18, 0.4f, 0.45f },
    { "wing", "c1", 20, 12, 0.8f, 0.6f },
    { "leg", "c1", 5, 12, 0.5f, 0.9f },
    { "tail", "c1", 14, 8, 0.9f, 0.5f },
};

platform::Value quadGfxEntry(
    const std::string& identifier, const std::string& set, const BonePart& part, const char* rigType = "quad")
{
    // A head anchored at 0.35 goes into the table as 0.65.
    return platform::Value::dictionary({ { "identifier", platform::Value(identifier) },
        { "gfxSetIdentifier", platform::Value(set) }, { "boneIdentifier", platform::Value(part.bone) },
        { "rigType", platform::Value(rigType) }, { "colorKey", platform::Value(part.colorKey) },
        // The parts face left like the rig: anchors mirrored as the pictures are.
        { "anchorX", platform::Value(1 - part.anchorX) }, { "anchorY", platform::Value(part.anchorY) },
        { "width", platform::Value(part.width) }, { "height", platform::Value(part.height) } });
}

const BonePart kShadowPart = { "shadow", "shadow", 56, 12, 0.5f, 0.5f };
const BonePart kGlowShadowPart = { "shadow", "glow", 36, 14, 0.5f, 0.5f };

} // namespace

platform::Value samplePetGfxInfo()
{
    // `info` is one flat list; a set holds positions in it and a look holds set names. Here bunny
    // takes 0 to 4, cat 5 to 9, bird 10 to 14, the shadow 15 and the glow 16.
    platform::Value info = platform::Value::array();
    platform::Value sets = platform::Value::dictionary();
    for (const char* species : { "bunny", "cat" }) {
        const std::string set = std::string(species) + "_parts";
        platform::Value positions = platform::Value::array();
        for (const BonePart& part : quadPartsFor(species)) {
            // The size before the append is the position the new entry will get; taken after it,
            // each position would point one too far.
            positions.append(platform::Value(uint64_t(info.size())));
            info.append(quadGfxEntry(std::string(species) + "_" + part.bone, set, part));
        }
        sets.set(set, positions);
    }
    {
        platform::Value positions = platform::Value::array();
        for (const BonePart& part : kBirdParts) {
            positions.append(platform::Value(uint64_t(info.size())));
            info.append(quadGfxEntry(std::string("bird_") + part.bone, "bird_parts", part, "bird"));
        }
        sets.set("bird_parts", positions);
    }
    sets.set("shadow_parts", platform::Value::array({ platform::Value(uint64_t(info.size())) }));
    info.append(quadGfxEntry("shadow", "shadow_parts", kShadowPart));
    // The selected pet's shadow: the pack's glowing frame.
    sets.set("glow_parts", platform::Value::array({ platform::Value(uint64_t(info.size())) }));
    info.append(quadGfxEntry("glowShadow", "glow_parts", kGlowShadowPart));

    platform::Value looks = platform::Value::dictionary();
    looks.set("bunny", platform::Value::array({ platform::Value("bunny_parts") }));
    looks.set("cat", platform::Value::array({ platform::Value("cat_parts") }));
    looks.set("bird", platform::Value::array({ platform::Value("bird_parts") }));
    looks.set("shadow", platform::Value::array({ platform::Value("shadow_parts") }));
    looks.set("glowShadow", platform::Value::array({ platform::Value("glow_parts") }));
    return platform::Value::dictionary({ { "gfx_info", info }, { "gfx_sets", sets }, { "gfx_looks", looks } });
}

namespace {

// Whether a point (u, v in -1 to 1 across the part's box) lies in the part's shape.
using PartShape = std::function<bool(float u, float v)>;

bool artEllipse(float u, float v)
{
    return u * u + v * v <= 1.0f;
}

// Shapes are given for a part facing right with v growing upwards; whatever has no case of its
// own, the shadow included, is an ellipse filling the box.
PartShape artShapeFor(const std::string& species, const std::string& bone)
{
    // A triangle: full width at the base (v -1), half at v 0, a point at v 1.
    if (bone == "ear" && species == "cat")
        return [](float u, float v) { return std::fabs(u) <= (1.0f - v) / 2.0f; };
    // A box with rounded corners: the flat sides end at |u| 0.2 and |v| 0.6, and the corner radii
    // 0.8 and 0.4 appear squared in the division below, so (1, 0) is just in and (1, 1) is out.
    if (bone == "leg")
        return [](float u, float v) {
            const float cu = std::max(0.0f, std::fabs(u) - 0.2f), cv = std::max(0.0f, std::fabs(v) - 0.6f);
            return cu * cu / 0.64f + cv * cv / 0.16f <= 1.0f;
        };
    return artEllipse;
}

struct ArtCanvas {
    // Of the whole texture, not of the part: it is the row stride.
    uint32_t width = 0;
    std::vector<uint8_t> rgba;
    // Paints a grey over what is there, with the colour stored unmultiplied by alpha. Grey 255 at
    // 0.5 on an empty pixel stays 255 and stores alpha 128. x and y must lie inside the texture.
    void blend(uint32_t x, uint32_t y, uint8_t grey, float alpha)
    {
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        const float a = alpha + p[3] / 255.0f * (1 - alpha);
        // Nothing painted and nothing there: returning also avoids dividing by zero below.
        if (a <= 0)
            return;
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::lround((grey * alpha + p[c] * (p[3] / 255.0f) * (1 - alpha)) / a));
        p[3] = uint8_t(std::lround(a * 255));
    }
};

// Draws one part into its rectangle: a white shape (tinted at run time) with a
// darker outline, eyes and a nose on heads; 4 × 4 samples per pixel.
void artDrawPart(ArtCanvas& canvas, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
    const std::string& species, const std::string& bone, float scale)
{
    const PartShape shape = artShapeFor(species, bone);
    const float border = 1.5f * scale;
    const float w = float(width), h = float(height);
    // Maps a pixel position to the shape's -1 to 1, leaving one pixel free at the border and
    // shrinking further by `inset`; v is turned over because rows count downwards. A part 48 wide
    // has a half width of 23, or 21.5 inside the outline at scale 1.
    auto inside = [&](float px, float py, float inset) {
        const float u = (px - w / 2) / (w / 2 - 1 - inset), v = (h / 2 - py) / (h / 2 - 1 - inset);
        return shape(u, v);
    };
    auto dot = [&](float px, float py, float cx, float cy, float r) {
        return (px - cx * w) * (px - cx * w) + (py - cy * h) * (py - cy * h) <= r * r * scale * scale;
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            int outer = 0, inner = 0, eye = 0, nose = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Mirrored: the face looks left, as the rig does.
                    const float px = w - (float(x) + (float(sx) + 0.5f) / 4), py = float(y) + (float(sy) + 0.5f) / 4;
                    // Samples outside are skipped before the face is tested, so eye and nose
                    // cannot spill over the head's edge.
                    if (!inside(px, py, 0))
                        continue;
                    ++outer;
                    inner += inside(px, py, border);
                    if (bone == "head") {
                        // Placed for a face looking right; the mirrored px puts the eye at 0.38 of
                        // the width and the nose at 0.07 in the picture.
                        eye += dot(px, py, 0.62f, 0.38f, 2.2f);
                        nose += dot(px, py, 0.93f, 0.55f, 1.8f);
                    }
                }
            }
            if (!outer)
                continue;
            // Half of the covered samples is enough: with 16 covered, 8 inner ones make the pixel
            // white and 7 leave it outline. The eye goes before the nose.
            uint8_t grey = inner * 2 >= outer ? 255 : 96;
            if (eye * 2 >= outer)
                grey = 20;
            else if (nose * 2 >= outer)
                grey = 60;
            // The shadow is black without an outline, at 0.4 of the coverage: a fully covered
            // pixel gets alpha 102 on an empty texture.
            const bool shadow = bone == "shadow";
            canvas.blend(left + x, top + y, shadow ? 0 : grey, float(outer) / 16.0f * (shadow ? 0.4f : 1.0f));
        }
    }
}

} // namespace

// Finds the part for a frame name and returns a function that paints it into a texture, or an
// empty one for a name it does not build, glowShadow among them, so callers have to test it before
// use.
RigPartPainter samplePetRigPainter(const std::string& frameName)
{
    std::string species, bone;
    const BonePart* part = nullptr;
    if (frameName == "shadow") {
        bone = "shadow";
        part = &kShadowPart;
    } else {
        // The same species as in samplePetGfxInfo; a new one has to be added to both lists.
        for (const char* name : { "bunny", "cat" }) {
            for (const BonePart& candidate : quadPartsFor(name)) {
                if (frameName == std::string(name) + "_" + candidate.bone) {
                    species = name;
                    bone = candidate.bone;
                    part = &candidate;
                }
            }
        }
        for (const BonePart& candidate : kBirdParts) {
            if (frameName == std::string("bird_") + candidate.bone) {
                species = "bird";
                bone = candidate.bone;
                part = &candidate;
            }
        }
    }
    if (!part)
        return {};
    const float pointWidth = part->width;
    return [species, bone, pointWidth](std::vector<uint8_t>& rgba, uint32_t textureWidth, uint32_t x, uint32_t y,
               uint32_t width, uint32_t height) {
        // The pixels are moved into the canvas and back, which saves copying the texture.
        ArtCanvas canvas { textureWidth, std::move(rgba) };
        // Pixels per point: a 48 point body painted 96 wide gives 2, which scales outline and
        // dots.
        artDrawPart(canvas, x, y, width, height, species, bone, float(width) / pointWidth);
        rgba = std::move(canvas.rgba);
    };
}

} // namespace content
