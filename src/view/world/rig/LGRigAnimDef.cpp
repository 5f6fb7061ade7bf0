/*
 * Checks one animation block of a rig set file, keeps the shared bytes with offsets into them, and
 * poses bones straight from those bytes on each evaluation. Initialisation does the bounds
 * checking for the whole class: the lookups and the sampling read the file without testing offsets
 * again, so it must succeed before they are called. Evaluation turns a time into a frame, finds
 * each tracked bone's segment, blends it with the following one and hands the posed bones to the
 * model. Events take a separate path: they are parsed from the string table on first use and then
 * kept.
 */
#include "view/world/rig/LGRigAnimDef.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "view/world/rig/LRigAnimSetDef.h"

#include <cmath>
#include <new>

QV_DEFINE_DEFINITION(LGRigAnimDef, LGameDefinition)

namespace {

// Fits [offset, offset + size) inside `length`; offsets are 64-bit, so sums cannot wrap.
bool rigAnimRangeFits(uint64_t offset, uint64_t size, uint64_t length)
{
    // The subtraction runs only once offset is known to be no larger than length, so it cannot go
    // below zero.
    return offset <= length && size <= length - offset;
}

platform::Error rigAnimBlockError(const std::string& name, const char* what)
{
    return LRigAnimSetError(platform::stringWithFormat("rig animation \"%@\": %s", name, what));
}

// Moves a read position (a byte offset from the start of the file) to a multiple
// of the alignment.
uint64_t rigAnimAlign(uint64_t position, uint64_t alignment)
{
    QV_ASSERT(alignment && !(alignment & (alignment - 1)), "not a power of 2!");
    // Works only for powers of two: with alignment 4, 13 becomes 16 and 16 stays; with alignment 1
    // nothing moves.
    return (position + alignment - 1) & ~(alignment - 1);
}

} // namespace

// All checks come before the first member is written, so a refused block leaves the definition as
// it was. A field that sampling starts to read needs its check added here.
platform::Expected<void> LGRigAnimDef::initWithBytes_stringTable(
    std::shared_ptr<const std::vector<uint8_t>> data, uint64_t blockOffset, Ref<LGFileStringTable> stringTable)
{
    const uint8_t* file = data->data();
    const uint64_t length = data->size();
    if (!rigAnimRangeFits(blockOffset, kLRAFAnimHeaderSize, length))
        return LRigAnimSetError("rig animation header lies outside the file");
    const uint8_t* header = file + blockOffset;
    const uint16_t nameIndex = LRAFReadU16(header + 8);
    if (nameIndex >= stringTable->count())
        return LRigAnimSetError("rig animation name is not in the string table");
    const std::string& name = stringTable->stringAtIndex(nameIndex);

    const int16_t frameCount = LRAFReadI16(header + 10);
    const float secondsPerFrame = LRAFReadF32(header + 12);
    if (frameCount < 1)
        return rigAnimBlockError(name, "no frames");
    if (!std::isfinite(secondsPerFrame) || secondsPerFrame <= 0)
        return rigAnimBlockError(name, "seconds per frame is not a positive number");
    const CGPoint anchor { LRAFReadF32(header + 16), LRAFReadF32(header + 20) };
    const CGSize size { LRAFReadF32(header + 24), LRAFReadF32(header + 28) };
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y) || !std::isfinite(size.width)
        || !std::isfinite(size.height))
        return rigAnimBlockError(name, "anchor or size is not a number");

    const int16_t boneCount = LRAFReadI16(header + 32);
    const int16_t animatedBoneCount = LRAFReadI16(header + 34);
    // Ruling out negative counts also matters for the range check below, where the product with
    // the record size is unsigned.
    if (boneCount < 0 || boneCount > kLGRigMaxBones)
        return rigAnimBlockError(name, "bone count out of range");
    const int32_t bonesOffset = LRAFReadI32(header + 36);
    const int32_t tracksOffset = LRAFReadI32(header + 44);
    const int32_t eventsOffset = LRAFReadI32(header + 52);
    const int32_t eventsLength = LRAFReadI32(header + 56);
    const int32_t keysOffset = LRAFReadI32(header + 60);
    const int32_t keysLength = LRAFReadI32(header + 64);
    if (bonesOffset < 0 || !rigAnimRangeFits(blockOffset + uint64_t(bonesOffset), boneCount * kLRAFBoneSize, length))
        return rigAnimBlockError(name, "bone records lie outside the file");
    if (eventsOffset < 0 || eventsLength < 0
        || !rigAnimRangeFits(blockOffset + uint64_t(eventsOffset), uint64_t(eventsLength), length))
        return rigAnimBlockError(name, "event records lie outside the file");
    if (keysOffset < 0 || keysLength < 0
        || !rigAnimRangeFits(blockOffset + uint64_t(keysOffset), uint64_t(keysLength), length))
        return rigAnimBlockError(name, "graphics key table lies outside the file");
    // A size of 0 only shows that the area starts within the file; its length is not stored in the
    // fields read here, so each track is checked on its own below.
    if (tracksOffset < 0 || !rigAnimRangeFits(blockOffset + uint64_t(tracksOffset), 0, length))
        return rigAnimBlockError(name, "track area lies outside the file");

    const uint64_t bonesStart = blockOffset + uint64_t(bonesOffset);
    const uint64_t tracksStart = blockOffset + uint64_t(tracksOffset);
    const uint64_t eventsStart = blockOffset + uint64_t(eventsOffset);
    const uint64_t keysStart = blockOffset + uint64_t(keysOffset);
    // Division drops an incomplete last record: 7 bytes give 3 keys, and 10 bytes of events give 2
    // events.
    const uint32_t keyCount = uint32_t(keysLength) / 2;
    const uint32_t eventCount = uint32_t(eventsLength) / uint32_t(kLRAFEventSize);

    for (uint32_t k = 0; k < keyCount; ++k)
        if (LRAFReadU16(file + keysStart + 2 * k) >= stringTable->count())
            return rigAnimBlockError(name, "a graphics key is not in the string table");
    for (uint32_t e = 0; e < eventCount; ++e)
        if (LRAFReadU16(file + eventsStart + kLRAFEventSize * e + 2) >= stringTable->count())
            return rigAnimBlockError(name, "an event payload is not in the string table");

    // A graphics key index selects an entry of the model's key info, sized by the table.
    auto keyIndexFits = [keyCount](uint8_t index) { return index == kLGRigNoGfxKey || index < keyCount; };
    int32_t tracked = 0;
    for (int32_t b = 0; b < boneCount; ++b) {
        const LRAFBoneView bone { file + bonesStart + uint64_t(b) * kLRAFBoneSize };
        // Ids must equal positions, so a posed bone's id also serves as the index of its record in
        // this block.
        if (bone.boneId() != b)
            return rigAnimBlockError(name, "a bone id differs from its position");
        if (bone.gfxKeyStringIndex() >= stringTable->count())
            return rigAnimBlockError(name, "a bone's graphics key is not in the string table");
        if (!keyIndexFits(bone.restGfxKeyIndex()))
            return rigAnimBlockError(name, "a bone's graphics key index is outside the key table");
        const int32_t trackOffset = bone.trackOffset();
        // A negative offset marks a bone without a track. It is not counted as animated, and
        // evaluation leaves it out.
        if (trackOffset < 0)
            continue;
        ++tracked;
        const uint64_t trackStart = tracksStart + uint64_t(trackOffset);
        if (!rigAnimRangeFits(trackStart, kLRAFTrackHeaderSize, length))
            return rigAnimBlockError(name, "a track lies outside the file");
        const uint16_t segmentCount = LRAFReadU16(file + trackStart);
        const uint16_t mask = LRAFReadU16(file + trackStart + 2);
        const uint16_t stride = LRAFReadU16(file + trackStart + 6);
        for (uint32_t s = 0; s < segmentCount; ++s) {
            const uint64_t segment = trackStart + kLRAFTrackHeaderSize + uint64_t(s) * stride;
            const uint64_t end = LRAFSegmentSampleEnd(segment, mask);
            // The first test keeps samples from running into the next segment, the second keeps
            // them in the file. As end is at least 4 bytes past the segment's start, this covers
            // the segment header too.
            if (end > segment + stride || end > length)
                return rigAnimBlockError(name, "a track segment's samples do not fit its stride or the file");
            if (mask & (1u << kLGRigChannelCount)) {
                // The key index is the last sample, one byte.
                if (!keyIndexFits(file[end - 1]))
                    return rigAnimBlockError(name, "a segment's graphics key index is outside the key table");
            }
        }
    }
    // Evaluation passes on one bone for each track found, so the header's count has to agree with
    // that number.
    if (tracked != animatedBoneCount)
        return rigAnimBlockError(name, "the animated bone count differs from the bones with tracks");

    initWithIdentifier(name);
    m_data = std::move(data);
    m_stringTable = std::move(stringTable);
    m_blockOffset = blockOffset;
    // These four offsets are now measured from the start of the file, no longer from the block as
    // in the header.
    m_bonesOffset = bonesStart;
    m_tracksOffset = tracksStart;
    m_eventsOffset = eventsStart;
    m_gfxKeysOffset = keysStart;
    m_frameCount = frameCount;
    m_secondsPerFrame = secondsPerFrame;
    m_boneCount = boneCount;
    m_animatedBoneCount = animatedBoneCount;
    m_eventCount = eventCount;
    m_gfxKeyCount = keyCount;
    m_anchor = anchor;
    m_size = size;
    // Events made from an earlier block would be stale, so the next call to events() builds them
    // again.
    m_events.reset();
    return {};
}

// The index selects an entry of the animation's key table, as a bone's gfxKeyIndex does. The value
// 255 means no graphics and must be filtered out by the caller.
const std::string& LGRigAnimDef::boneGfxKeyAtIndex(int32_t index) const
{
    QV_ASSERT(
        index >= 0 && uint32_t(index) < m_gfxKeyCount, "Index out of range [0,%d] - %d", int(m_gfxKeyCount), index);
    return m_stringTable->stringAtIndex(LRAFReadU16(m_data->data() + m_gfxKeysOffset + 2 * uint64_t(index)));
}

// Here the index is a bone's position, and the bone record names its string directly without going
// through the key table.
const std::string& LGRigAnimDef::gfxKeyForBoneAtIndex(int32_t index) const
{
    QV_ASSERT(index >= 0 && index < m_boneCount, "Index out of range [0,%d] - %d", m_boneCount, index);
    return m_stringTable->stringAtIndex(LRAFBoneView { bones() + uint64_t(index) * kLRAFBoneSize }.gfxKeyStringIndex());
}

// The first call parses the payloads and later calls return the same list, in file order. Events
// with unusable payloads are left out, so the list can be shorter than m_eventCount and its
// positions need not match the file's records.
const std::vector<Ref<LGRigAnimEvent>>& LGRigAnimDef::events() const
{
    if (m_events)
        return *m_events;
    auto events = std::make_unique<std::vector<Ref<LGRigAnimEvent>>>();
    for (uint32_t e = 0; e < m_eventCount; ++e) {
        const uint8_t* record = m_data->data() + m_eventsOffset + uint64_t(e) * kLRAFEventSize;
        const uint16_t frame = LRAFReadU16(record);
        const std::string& text = m_stringTable->stringAtIndex(LRAFReadU16(record + 2));
        platform::Expected<platform::Value> payload = platform::parseJSON(text);
        if (!payload || !payload->isDictionary()) {
            LLOG_ERROR(LogGroup::Rig, "rig animation %@: event %u at frame %u has no JSON object as payload; skipped",
                definitionIdentifier(), e, unsigned(frame));
            continue;
        }
        Ref<LGRigAnimEvent> event = makeRef<LGRigAnimEvent>();
        // With 0.04 seconds per frame, an event at frame 15 triggers at 0.6 seconds.
        event->initWithFrame_triggerTime_payload(frame, float(frame) * m_secondsPerFrame, std::move(*payload));
        events->push_back(std::move(event));
    }
    m_events = std::move(events);
    return *m_events;
}

std::vector<Ref<LGRigAnimEvent>> LGRigAnimDef::eventsBetweenStartTime_finishTime(float start, float finish) const
{
    std::vector<Ref<LGRigAnimEvent>> found;
    for (const Ref<LGRigAnimEvent>& event : events()) {
        const float time = event->triggerTime();
        // The start is included and the finish is not, so back-to-back intervals report an event
        // once. A start after the finish means playback wrapped: from 0.9 to 0.1, events at 0.95
        // and 0.05 match and one at 0.5 does not. Equal times match nothing.
        const bool inside = start <= finish ? (time >= start && time < finish) : (time >= start || time < finish);
        if (inside)
            found.push_back(event);
    }
    // Matches keep their file order, even for a wrapped interval, where an event from after the
    // wrap can come before one from the end.
    return found;
}

// Expects t from 0 to 1. A value below 0 gives a negative fraction of the segment, and one above 1
// can push it past the end; both trip the assertions on d.
void LGRigAnimDef::evaluateAtParameterizedTime_toModel(float t, LGRigBonesTarget& model) const
{
    const float position = float(m_frameCount) * t;
    // The clamp lets t = 1 land at the end of the last frame: with 10 frames, position 10 gives
    // frame 9 and fraction 1. Without it, the search below would run past the last segment and
    // fall back to the rest pose.
    const int32_t frame = std::min(int32_t(std::floor(position)), m_frameCount - 1);
    const float fraction = position - float(frame);

    // The set reader bounds the animated bones by kLGRigMaxBones, so this cannot overflow.
    alignas(LGRigBoneTag) unsigned char storage[sizeof(LGRigBoneTag) * kLGRigMaxBones];
    LGRigBoneTag* out = reinterpret_cast<LGRigBoneTag*>(storage);
    int32_t posed = 0;

    const uint8_t* file = m_data->data();
    for (int32_t b = 0; b < m_boneCount; ++b) {
        const uint8_t* record = bones() + uint64_t(b) * kLRAFBoneSize;
        const int32_t trackOffset = LRAFBoneView { record }.trackOffset();
        if (trackOffset < 0)
            continue;
        // Tracked bones are packed together, so a slot in this array is not a bone's index; boneId
        // tells which bone it is. Each slot is constructed just before use because the storage is
        // raw bytes.
        LGRigBoneTag& bone = *new (&out[posed++]) LGRigBoneTag();
        // The rest pose goes in first, so channels missing from the track's mask keep their rest
        // values.
        LGRigSetRigBonesFromFileBones(&bone, record, 1);

        const uint8_t* track = tracksData() + trackOffset;
        const uint16_t segmentCount = LRAFReadU16(track);
        const uint16_t mask = LRAFReadU16(track + 2);
        const uint16_t stride = LRAFReadU16(track + 6);
        const uint8_t* segments = track + kLRAFTrackHeaderSize;
        // Turns the frame into an offset within a segment by taking off the lengths before it.
        // With lengths 5 and 10, frame 7 is frame 2 of the second segment.
        int32_t local = frame;
        int32_t found = -1;
        for (int32_t s = 0; s < segmentCount; ++s) {
            const int32_t segmentLength = segments[size_t(s) * stride + 1];
            // A segment of length 0 is passed over, since local is not negative for a valid time,
            // so the division for d has a divisor of at least 1.
            if (local < segmentLength) {
                found = s;
                break;
            }
            local -= segmentLength;
        }
        if (found < 0)
            continue; // past the last segment: the rest pose
        const uint8_t* segment = segments + size_t(found) * stride;
        // The last segment blends toward the first, which closes the loop. A lone segment blends
        // toward itself and so holds its values.
        const uint8_t* next = segments + size_t(found + 1 == segmentCount ? 0 : found + 1) * stride;
        // Local frame 2 with fraction 0.5 in a segment of 10 frames gives d = 0.25.
        const float d = (float(local) + fraction) / float(segment[1]);
        QV_ASSERT(d >= 0.0f, "dt < 0.0f : %.3f", double(d));
        QV_ASSERT(d <= 1.0f, "dt > 1.0f : %.3f", double(d));
        // Any other value in the two low bits holds the segment's own samples until the next one
        // begins.
        const bool interpolate = (segment[2] & 3) == 2 && d > 0;
        const bool turnsNegative = segment[2] & 0x80;
        const int8_t ease = int8_t(segment[3]);
        float weight = d;
        if (ease != 0) {
            // The ease byte is in hundredths added to an exponent of 1, and its sign picks the
            // curve. At d = 0.25, ease -100 gives 0.25 squared, 0.0625, a slow start; ease 100
            // gives 1 - 0.75 squared, 0.4375, a fast start.
            const double power = 1.0 + std::fabs(double(ease) / 100.0);
            weight = ease < 0 ? float(std::pow(double(d), power)) : float(1.0 - std::pow(1.0 - double(d), power));
        }

        // The positions count from the start of the file because sample padding does. Two segments
        // can need different padding for the same channel, so each has its own position.
        uint64_t readA = uint64_t(segment - file) + kLRAFSegmentHeaderSize;
        uint64_t readB = uint64_t(next - file) + kLRAFSegmentHeaderSize;
        for (int channel = 1; channel <= kLGRigChannelCount; ++channel) {
            if (!(mask & (1u << channel)))
                continue;
            const LGRigChannelInfo& info = LGRigChannelTable[channel - 1];
            readA = rigAnimAlign(readA, info.size);
            readB = rigAnimAlign(readB, info.size);
            // These channels do not blend: they take the current segment's byte and change only
            // when the next segment starts.
            if (!info.interpolated) {
                const uint8_t byte = LGGetSampleValueByte(file + readA, info.sampleType);
                switch (info.field) {
                case LGRigChannelField::Visible:
                    bone.visible = int8_t(byte);
                    break;
                case LGRigChannelField::Channel0:
                case LGRigChannelField::Channel1:
                case LGRigChannelField::Channel2:
                case LGRigChannelField::Channel3:
                    bone.channels[int(info.field) - int(LGRigChannelField::Channel0)] = byte;
                    break;
                default:
                    bone.gfxKeyIndex = byte;
                    break;
                }
            } else {
                const float a = LGGetSampleValueFloat(file + readA, info.sampleType);
                float value = a;
                if (interpolate) {
                    float delta = LGGetSampleValueFloat(file + readB, info.sampleType) - a;
                    // The flag fixes the direction of turn, which may be the long way round. From
                    // 170 to -170 the delta is -340: with the flag clear it becomes 20 and the
                    // bone turns on through 180, with it set the bone turns back by 340. The
                    // result may leave the range -180 to 180.
                    if (info.field == LGRigChannelField::Rotation) {
                        if (!turnsNegative && delta < 0)
                            delta += 360.0f;
                        else if (turnsNegative && delta > 0)
                            delta -= 360.0f;
                    }
                    value = a + weight * delta;
                }
                switch (info.field) {
                case LGRigChannelField::ScaleX:
                    bone.scale.x = value;
                    break;
                case LGRigChannelField::ScaleY:
                    bone.scale.y = value;
                    break;
                case LGRigChannelField::PositionX:
                    bone.position.x = value;
                    break;
                case LGRigChannelField::PositionY:
                    bone.position.y = value;
                    break;
                case LGRigChannelField::Skew:
                    bone.skew = value;
                    break;
                default:
                    bone.rotation = value;
                    break;
                }
            }
            // Both positions advance even when nothing is blended, so that they stay on the same
            // channel for the rest of the walk.
            readA += info.size;
            readB += info.size;
        }
    }
    // The array lives on this function's stack, so the model must not keep the pointer after the
    // call.
    model.updateBones_count(out, posed);
}

// Seconds are neither wrapped nor clamped here; a looping caller has to bring them between 0 and
// duration() first.
void LGRigAnimDef::evaluateAtTime_toModel(float seconds, LGRigBonesTarget& model) const
{
    evaluateAtParameterizedTime_toModel(seconds / duration(), model);
}
