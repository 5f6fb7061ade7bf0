#pragma once

// The run-time rig: one posed bone per bone of a rig animation, filled from a
// rig set file's rest poses and then from sampling. Also the file's little-endian
// record layouts, read through accessors (the bytes need not be aligned).

#include "platform/foundation/CGGeometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// One posed bone. Field order is the rig format's own.
struct LGRigBoneTag {
    int16_t boneId = 0;
    int8_t carried = 0; // the file bone's carried byte, not interpreted
    int8_t visible = 0; // 0 hidden
    CGPoint position; // points
    CGPoint scale;
    float skew = 0; // degrees
    float rotation = 0; // degrees
    uint8_t channels[4] = { 0, 0, 0, 0 }; // carried to the model, not applied
    uint8_t gfxKeyIndex = 0; // 255: no graphics
    uint8_t reserved0 = 0;
    uint16_t reserved1 = 0;
};
static_assert(sizeof(LGRigBoneTag) == 36);

inline constexpr uint8_t kLGRigNoGfxKey = 255;

// The most bones one rig animation may have. Sampling poses its bones in a
// fixed array of this size on the stack, so the set reader refuses larger rigs.
inline constexpr int32_t kLGRigMaxBones = 256;

struct LGRig {
    int32_t boneCount = 0;
    std::unique_ptr<LGRigBoneTag[]> bones;
};

// `count` zeroed bones, each with its index as id; the rig must have none yet.
void LGRigAlloc(LGRig& rig, int32_t count);
void LGRigFree(LGRig& rig);

// Record sizes and offsets of the rig set format.
inline constexpr size_t kLRAFSetHeaderSize = 28;
inline constexpr size_t kLRAFAnimHeaderSize = 68;
inline constexpr size_t kLRAFBoneSize = 40;
inline constexpr size_t kLRAFBonePoseOffset = 12;
inline constexpr size_t kLRAFEventSize = 4;
inline constexpr size_t kLRAFTrackHeaderSize = 8;
inline constexpr size_t kLRAFSegmentHeaderSize = 4;
inline constexpr size_t kLRAFAnimAreaAlignment = 128;

// Where the animation area of a set with `animationCount` animations starts.
uint64_t LRAFAnimationAreaOffset(uint64_t animationCount);

// Little-endian reads at a byte address.
inline uint16_t LRAFReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline int16_t LRAFReadI16(const uint8_t* p)
{
    return int16_t(LRAFReadU16(p));
}
inline uint32_t LRAFReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t LRAFReadI32(const uint8_t* p)
{
    return int32_t(LRAFReadU32(p));
}
float LRAFReadF32(const uint8_t* p);

// A bone record of the file (40 bytes at `p`).
struct LRAFBoneView {
    const uint8_t* p;
    int16_t boneId() const { return LRAFReadI16(p + 2); }
    uint16_t gfxKeyStringIndex() const { return LRAFReadU16(p + 4); }
    uint8_t carried() const { return p[6]; }
    int32_t trackOffset() const { return LRAFReadI32(p + 8); }
    uint8_t restGfxKeyIndex() const { return p[33]; }
};

// Writes the rest pose of `count` file bone records (40 bytes apart, starting at
// `fileBones`) into the run-time bones of the same positions; reserved fields are
// left as they are.
void LGRigSetRigBonesFromFileBones(LGRigBoneTag* bones, const uint8_t* fileBones, int32_t count);

// The sampling channels, 1 to 12 (mask bit k is channel k).
enum class LGRigChannelField : uint8_t {
    ScaleX,
    ScaleY,
    PositionX,
    PositionY,
    Skew,
    Rotation,
    Visible,
    Channel0,
    Channel1,
    Channel2,
    Channel3,
    GfxKeyIndex,
};
struct LGRigChannelInfo {
    LGRigChannelField field;
    uint8_t size; // also the alignment
    uint8_t sampleType;
    bool interpolated;
};
inline constexpr int kLGRigChannelCount = 12;
// Channel k is entry k - 1.
extern const LGRigChannelInfo LGRigChannelTable[kLGRigChannelCount];

// A sample decoded to a float (interpolated channels); an unknown type is an
// assertion and counts as 0.
float LGGetSampleValueFloat(const uint8_t* sample, uint8_t sampleType);
uint8_t LGGetSampleValueByte(const uint8_t* sample, uint8_t sampleType);

// The bytes one segment's samples take after its 4-byte header, for a segment that
// starts `segmentStart` bytes into the file (samples align from the file's start).
uint64_t LRAFSegmentSampleEnd(uint64_t segmentStart, uint16_t channelMask);
