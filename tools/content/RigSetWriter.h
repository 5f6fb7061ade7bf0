#pragma once

// Writes rig animation set files (the binary skeletal animation format the game
// reads in place). Kept apart from the game's reader on purpose: written from the
// format's tables alone, so a round trip through both catches a mistake in either.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace content {

// The sampling channels, as mask bits (bit k for channel k).
enum RigChannel : uint16_t {
    kRigScaleX = 1u << 1,
    kRigScaleY = 1u << 2,
    kRigX = 1u << 3,
    kRigY = 1u << 4,
    kRigSkew = 1u << 5,
    kRigRotation = 1u << 6,
    kRigVisible = 1u << 7,
    kRigChannelBytes = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11),
    kRigGfxKey = 1u << 12,
};

// One pose: the rest pose of a bone, or the values a segment starts from.
struct RigPose {
    float x = 0; // points; stored in twentieths
    float y = 0;
    float scaleX = 1;
    float scaleY = 1;
    float skew = 0; // degrees
    float rotation = 0; // degrees, -180 to 180 in segments
    int8_t visible = 1;
    uint8_t gfxKeyIndex = 255; // index into the animation's graphics keys; 255 none
    std::array<uint8_t, 4> channels { 0, 0, 0, 0 };
};

struct RigSegment {
    uint8_t length = 1; // frames
    bool interpolate = true; // toward the next segment (the first after the last)
    bool turnsNegative = false; // rotation turns the negative way
    int8_t ease = 0; // hundredths: below 0 ease in, above 0 ease out
    RigPose pose;
};

struct RigTrack {
    uint16_t channels = 0; // RigChannel bits
    std::vector<RigSegment> segments;
};

struct RigBone {
    std::string gfxKey; // the bone's own graphics key string
    uint8_t carried = 0;
    RigPose rest;
    std::optional<RigTrack> track;
};

struct RigEvent {
    uint16_t frame = 0;
    std::string payload; // a JSON object text
};

struct RigAnimation {
    std::string name;
    int16_t frameCount = 1;
    float secondsPerFrame = 1.0f / 30;
    float anchorX = 0.5f;
    float anchorY = 0;
    float width = 0; // points
    float height = 0;
    std::vector<RigBone> bones; // bone id = position
    std::vector<std::string> gfxKeys; // graphics key index k selects gfxKeys[k]
    std::vector<RigEvent> events;
};

struct RigSet {
    std::string name;
    std::vector<RigAnimation> animations;
};

// The set file's bytes (uncompressed), or an empty vector with `error` set when
// the set cannot be written (too many strings, bones or segments, a graphics key
// index outside the keys, a segment too long, a value the format cannot hold).
std::vector<uint8_t> writeRigSet(const RigSet& set, std::string& error);

} // namespace content
