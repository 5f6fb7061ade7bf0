/*
 * Allocates run-time bones, fills them from the file's rest pose records, and decodes the packed
 * samples that animate them. The channel table ties it together: its order, sizes and sample types
 * say how a segment's bytes are laid out and which decoder each one needs. Readers of samples must
 * walk the channels in that order with the same alignment as LRAFSegmentSampleEnd.
 */
#include "view/world/rig/LGRig.h"

#include "platform/foundation/Assert.h"

#include <cstring>

void LGRigAlloc(LGRig& rig, int32_t count)
{
    QV_ASSERT(!rig.bones, "LRigAlloc leaking memory for bones");
    QV_ASSERT(count >= 0 && count <= kLGRigMaxBones, "rig bone count out of range (%d)", count);
    rig.bones = std::make_unique<LGRigBoneTag[]>(size_t(count));
    rig.boneCount = count;
    for (int32_t i = 0; i < count; ++i)
        rig.bones[i].boneId = int16_t(i);
}

void LGRigFree(LGRig& rig)
{
    rig.bones.reset();
    rig.boneCount = 0;
}

uint64_t LRAFAnimationAreaOffset(uint64_t animationCount)
{
    const uint64_t end = kLRAFSetHeaderSize + 4 * animationCount;
    // Rounds up to the next multiple of 128: 25 animations end at 28 + 100 = 128 and stay there,
    // 26 end at 132 and move to 256.
    return (end + kLRAFAnimAreaAlignment - 1) / kLRAFAnimAreaAlignment * kLRAFAnimAreaAlignment;
}

float LRAFReadF32(const uint8_t* p)
{
    const uint32_t bits = LRAFReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void LGRigSetRigBonesFromFileBones(LGRigBoneTag* bones, const uint8_t* fileBones, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = fileBones + size_t(i) * kLRAFBoneSize;
        const uint8_t* pose = record + kLRAFBonePoseOffset;
        LGRigBoneTag& bone = bones[i];
        bone.boneId = LRAFReadI16(record + 2);
        bone.carried = int8_t(record[6]);
        // Positions are stored in twentieths of a point: -30 becomes -1.5.
        bone.position = { float(LRAFReadI16(pose) * 0.05), float(LRAFReadI16(pose + 2) * 0.05) };
        bone.scale = { LRAFReadF32(pose + 4), LRAFReadF32(pose + 8) };
        bone.skew = LRAFReadF32(pose + 12);
        bone.rotation = LRAFReadF32(pose + 16);
        bone.visible = int8_t(pose[20]);
        bone.gfxKeyIndex = pose[21];
        std::memcpy(bone.channels, pose + 24, 4);
    }
}

// The order is part of the file format: entry k - 1 belongs to mask bit k, and samples are stored
// in this order. Moving an entry or changing a size shifts the samples read after it.
const LGRigChannelInfo LGRigChannelTable[kLGRigChannelCount] = {
    { LGRigChannelField::ScaleX, 4, 1, true },
    { LGRigChannelField::ScaleY, 4, 1, true },
    { LGRigChannelField::PositionX, 2, 3, true },
    { LGRigChannelField::PositionY, 2, 3, true },
    { LGRigChannelField::Skew, 2, 6, true },
    { LGRigChannelField::Rotation, 2, 5, true },
    { LGRigChannelField::Visible, 1, 2, false },
    { LGRigChannelField::Channel0, 1, 4, false },
    { LGRigChannelField::Channel1, 1, 4, false },
    { LGRigChannelField::Channel2, 1, 4, false },
    { LGRigChannelField::Channel3, 1, 4, false },
    { LGRigChannelField::GfxKeyIndex, 1, 7, false },
};

float LGGetSampleValueFloat(const uint8_t* sample, uint8_t sampleType)
{
    switch (sampleType) {
    case 1:
        return LRAFReadF32(sample);
    case 2:
        return float(int8_t(sample[0]));
    case 3:
        return float(LRAFReadI16(sample) * 0.05);
    case 4:
        return float(sample[0] / 255.0);
    case 5:
        // Maps 0 to -180, 32767 to 0 and 65534 to 180 degrees.
        return float(double(LRAFReadU16(sample)) * 360.0 / 65534.0 - 180.0);
    case 6:
        // Half the span of type 5: 0 is -90, 32767 is 0 and 65534 is 90 degrees.
        return float(double(LRAFReadU16(sample)) * 180.0 / 65534.0 - 90.0);
    case 7:
        return float(sample[0]);
    default:
        QV_ASSERT(false, "Invalid sample type: %d", int(sampleType));
        return 0;
    }
}

uint8_t LGGetSampleValueByte(const uint8_t* sample, uint8_t sampleType)
{
    QV_ASSERT(sampleType == 2 || sampleType == 4 || sampleType == 7, "Invalid sample type: %d", int(sampleType));
    return sample[0];
}

uint64_t LRAFSegmentSampleEnd(uint64_t segmentStart, uint16_t channelMask)
{
    uint64_t position = segmentStart + kLRAFSegmentHeaderSize;
    for (int channel = 1; channel <= kLGRigChannelCount; ++channel) {
        if (!(channelMask & (1u << channel)))
            continue;
        const uint64_t size = LGRigChannelTable[channel - 1].size;
        // Pads to the sample's own size, then steps over it. A segment at 102 with only ScaleX
        // starts at 106, pads to 108 and ends at 112; the result is a file offset, not a length.
        position = (position + size - 1) / size * size + size;
    }
    return position;
}
