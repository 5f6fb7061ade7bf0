/*
 * Packs a RigSet into one block of little-endian bytes: a header with an offset per animation, the
 * animation blocks, then a string table. writeRigSet checks the animations first, so the packing
 * steps can narrow counts and positions without testing them again. RigBytes holds the growing
 * output, and space is reserved before its offsets and sizes are known and filled in later.
 * RigStrings collects texts while the blocks are written, which is why the table comes last.
 */
#include "RigSetWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace content {

namespace {

// The setters take absolute offsets and do no bounds check, so the bytes must have been reserved
// first. Offsets stay valid as the buffer grows, where pointers into it would not.
class RigBytes {
public:
    size_t size() const { return m_bytes.size(); }
    void padTo(size_t alignment)
    {
        while (m_bytes.size() % alignment)
            m_bytes.push_back(0);
    }
    // Returns the offset of the first new byte. The new bytes are zero, so a field that is not
    // written afterwards reads as 0.
    size_t reserve(size_t count)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + count, 0);
        return at;
    }
    void u8(size_t at, uint8_t value) { m_bytes[at] = value; }
    void u16(size_t at, uint16_t value)
    {
        m_bytes[at] = uint8_t(value);
        m_bytes[at + 1] = uint8_t(value >> 8);
    }
    void u32(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = uint8_t(value >> (8 * i));
    }
    void f32(size_t at, float value)
    {
        // Copies the float's bit pattern rather than converting its value: 1.0 is stored as the
        // bytes 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        u32(at, bits);
    }
    void append(const std::string& text) { m_bytes.insert(m_bytes.end(), text.begin(), text.end()); }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Every string of the file, once each, in first-use order.
class RigStrings {
public:
    // A repeated text gets its first index back. The 16-bit index could wrap only far above
    // kRigWriterMaxStrings, and writeRigSet discards such output.
    uint16_t index(const std::string& text)
    {
        auto found = m_indexes.find(text);
        if (found != m_indexes.end())
            return found->second;
        const uint16_t next = uint16_t(m_texts.size());
        m_indexes.emplace(text, next);
        m_texts.push_back(text);
        return next;
    }
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    std::map<std::string, uint16_t> m_indexes;
    std::vector<std::string> m_texts;
};

constexpr size_t kRigWriterAnimHeader = 68;
constexpr size_t kRigWriterBone = 40;
// With 8000 strings the texts start at 4 + 8 × 8000 = 64004, still below 65536.
constexpr uint16_t kRigWriterMaxStrings = 8000; // the table's base offset is 16 bits

// Takes the value already scaled to twentieths, so positions from -1638.4 to 1638.35 points pass.
// NaN fails both comparisons and is refused.
bool rigWriterFitsI16(double value)
{
    return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

// Rounds to the nearest twentieth, halves away from zero: 1.5 points gives 30. The caller must
// have passed the same product through rigWriterFitsI16.
int16_t rigWriterTwentieths(float points)
{
    return int16_t(std::lround(double(points) * 20.0));
}

uint16_t rigWriterAngle(float degrees, double range)
{
    // Stored u16 s decodes as s × range / 65534 − range / 2.
    const double stored = (double(degrees) + range / 2) * 65534.0 / range;
    // For a range of 360, -180 gives 0, 0 gives 32767 and 180 gives 65534. Angles outside the
    // range are held at its ends, not wrapped round.
    return uint16_t(std::lround(std::clamp(stored, 0.0, 65534.0)));
}

// The bytes of one segment's samples at absolute offset `at` in the channel order
// of the format; returns the offset after the last sample.
size_t rigWriterSamples(RigBytes& out, size_t at, uint16_t channels, const RigPose& pose, bool write)
{
    auto align = [&at](size_t size) { at = (at + size - 1) / size * size; };
    for (int channel = 1; channel <= 12; ++channel) {
        if (!(channels & (1u << channel)))
            continue;
        // Sizes only shrink as the channel number rises, so from a 4-aligned start no gaps appear
        // between samples.
        const size_t size = channel <= 2 ? 4 : channel <= 6 ? 2 : 1;
        align(size);
        // With `write` false nothing is stored and only the offset advances, which lets the caller
        // measure a segment before reserving it.
        if (write) {
            switch (channel) {
            case 1:
                out.f32(at, pose.scaleX);
                break;
            case 2:
                out.f32(at, pose.scaleY);
                break;
            case 3:
                // The cast keeps the two's complement bits: -1.5 points is -30, stored as 65506.
                out.u16(at, uint16_t(rigWriterTwentieths(pose.x)));
                break;
            case 4:
                out.u16(at, uint16_t(rigWriterTwentieths(pose.y)));
                break;
            case 5:
                out.u16(at, rigWriterAngle(pose.skew, 180.0));
                break;
            case 6:
                out.u16(at, rigWriterAngle(pose.rotation, 360.0));
                break;
            case 7:
                out.u8(at, uint8_t(pose.visible));
                break;
            case 12:
                out.u8(at, pose.gfxKeyIndex);
                break;
            default:
                // Only channels 8 to 11 get here, giving indexes 0 to 3.
                out.u8(at, pose.channels[size_t(channel - 8)]);
                break;
            }
        }
        at += size;
    }
    return at;
}

// Returns the first problem found, or an empty string when the animation can be written.
std::string rigWriterCheck(const RigAnimation& animation)
{
    if (animation.frameCount < 1)
        return animation.name + ": an animation needs at least one frame";
    // Written as a negated test so that NaN is refused too.
    if (!(animation.secondsPerFrame > 0))
        return animation.name + ": seconds per frame must be positive";
    if (animation.bones.size() > 256)
        return animation.name + ": more than 256 bones";
    // At most 255 keys means indexes 0 to 254, which leaves 255 free to mean none.
    if (animation.gfxKeys.size() > 255)
        return animation.name + ": more than 255 graphics keys";
    auto keyFits = [&](uint8_t index) { return index == 255 || index < animation.gfxKeys.size(); };
    for (const RigBone& bone : animation.bones) {
        if (!keyFits(bone.rest.gfxKeyIndex))
            return animation.name + ": a bone's graphics key index is outside the keys";
        if (!rigWriterFitsI16(double(bone.rest.x) * 20) || !rigWriterFitsI16(double(bone.rest.y) * 20))
            return animation.name + ": a bone position the format cannot hold";
        if (!bone.track)
            continue;
        if (bone.track->segments.size() > 0xFFFF)
            return animation.name + ": too many segments";
        for (const RigSegment& segment : bone.track->segments) {
            if (!keyFits(segment.pose.gfxKeyIndex))
                return animation.name + ": a segment's graphics key index is outside the keys";
            if (!rigWriterFitsI16(double(segment.pose.x) * 20) || !rigWriterFitsI16(double(segment.pose.y) * 20))
                return animation.name + ": a segment position the format cannot hold";
        }
    }
    return {};
}

// Writes one animation block at the end of `out` (4-byte aligned from the file start).
void rigWriterAnimation(RigBytes& out, const RigAnimation& animation, RigStrings& strings)
{
    out.padTo(4);
    // The offsets stored in this header count from `block`, not from the file start.
    const size_t block = out.reserve(kRigWriterAnimHeader);
    out.u16(block + 8, strings.index(animation.name));
    out.u16(block + 10, uint16_t(animation.frameCount));
    out.f32(block + 12, animation.secondsPerFrame);
    out.f32(block + 16, animation.anchorX);
    out.f32(block + 20, animation.anchorY);
    out.f32(block + 24, animation.width);
    out.f32(block + 28, animation.height);
    out.u16(block + 32, uint16_t(animation.bones.size()));
    uint16_t animated = 0;
    for (const RigBone& bone : animation.bones)
        animated += bone.track ? 1 : 0;
    out.u16(block + 34, animated);

    const size_t bones = out.reserve(kRigWriterBone * animation.bones.size());
    out.u32(block + 36, uint32_t(bones - block));

    const size_t keys = out.reserve(2 * animation.gfxKeys.size());
    for (size_t k = 0; k < animation.gfxKeys.size(); ++k)
        out.u16(keys + 2 * k, strings.index(animation.gfxKeys[k]));
    out.u32(block + 60, uint32_t(keys - block));
    // The key and event sizes are in bytes, not entries: three keys give 6.
    out.u32(block + 64, uint32_t(2 * animation.gfxKeys.size()));

    const size_t events = out.reserve(4 * animation.events.size());
    for (size_t e = 0; e < animation.events.size(); ++e) {
        out.u16(events + 4 * e, animation.events[e].frame);
        out.u16(events + 4 * e + 2, strings.index(animation.events[e].payload));
    }
    out.u32(block + 52, uint32_t(events - block));
    out.u32(block + 56, uint32_t(4 * animation.events.size()));

    out.padTo(4);
    const size_t tracks = out.size();
    out.u32(block + 44, uint32_t(tracks - block));
    for (size_t b = 0; b < animation.bones.size(); ++b) {
        const RigBone& bone = animation.bones[b];
        const size_t record = bones + kRigWriterBone * b;
        out.u16(record + 2, uint16_t(b));
        out.u16(record + 4, strings.index(bone.gfxKey));
        out.u16(record + 6, bone.carried);
        out.u16(record + 12, uint16_t(rigWriterTwentieths(bone.rest.x)));
        out.u16(record + 14, uint16_t(rigWriterTwentieths(bone.rest.y)));
        out.f32(record + 16, bone.rest.scaleX);
        out.f32(record + 20, bone.rest.scaleY);
        out.f32(record + 24, bone.rest.skew);
        out.f32(record + 28, bone.rest.rotation);
        out.u8(record + 32, uint8_t(bone.rest.visible));
        out.u8(record + 33, bone.rest.gfxKeyIndex);
        for (size_t c = 0; c < 4; ++c)
            out.u8(record + 36 + c, bone.rest.channels[c]);
        if (!bone.track) {
            // 0 is a real offset, that of the first track, so a bone without a track is marked
            // with 0xFFFFFFFF.
            out.u32(record + 8, uint32_t(-1));
            continue;
        }
        // Segments start 4-aligned and their stride is a multiple of 4, so every
        // segment lays out its samples the same way.
        out.padTo(4);
        const size_t track = out.reserve(8);
        // Track offsets count from the start of the track area, unlike the header's offsets.
        out.u32(record + 8, uint32_t(track - tracks));
        const uint16_t channels = bone.track->channels;
        // A measuring pass: the size depends on the channel mask alone, so the rest pose serves
        // for it. It starts where the first segment's samples will, after the track's 8 bytes and
        // the segment's own 4.
        const size_t sampleEnd = rigWriterSamples(out, track + 8 + 4, channels, bone.rest, false);
        // The stride includes the segment's 4-byte head. With scaleX, x and visible the samples
        // take 4 + 2 + 1 = 7 bytes, so 11 rounds up to 12.
        const size_t stride = (sampleEnd - (track + 8) + 3) / 4 * 4;
        out.u16(track, uint16_t(bone.track->segments.size()));
        out.u16(track + 2, channels);
        out.u16(track + 6, uint16_t(stride));
        for (const RigSegment& segment : bone.track->segments) {
            const size_t at = out.reserve(stride);
            out.u8(at + 1, segment.length);
            out.u8(at + 2, uint8_t((segment.interpolate ? 2 : 0) | (segment.turnsNegative ? 0x80 : 0)));
            out.u8(at + 3, uint8_t(segment.ease));
            rigWriterSamples(out, at + 4, channels, segment.pose, true);
        }
    }
}

} // namespace

std::vector<uint8_t> writeRigSet(const RigSet& set, std::string& error)
{
    // All animations are checked before any byte is written; the first mistake ends the call with
    // an empty result.
    for (const RigAnimation& animation : set.animations) {
        error = rigWriterCheck(animation);
        if (!error.empty())
            return {};
    }
    RigStrings strings;
    RigBytes out;
    const size_t count = set.animations.size();
    out.reserve(28 + 4 * count);
    out.u32(8, strings.index(set.name));
    out.u32(12, uint32_t(count));
    // The animation area starts at the next multiple of 128: twelve animations need 28 + 48 = 76
    // bytes, so it starts at 128.
    const size_t area = (28 + 4 * count + 127) / 128 * 128;
    out.reserve(area - out.size());
    for (size_t i = 0; i < count; ++i) {
        // Padding before the offset is taken makes it match the block's real start, since
        // rigWriterAnimation then has nothing left to pad.
        out.padTo(4);
        out.u32(28 + 4 * i, uint32_t(out.size() - area));
        rigWriterAnimation(out, set.animations[i], strings);
    }

    // The count is known only once the animations have added their texts.
    if (strings.texts().size() > kRigWriterMaxStrings) {
        error = "too many strings for the string table";
        return {};
    }
    out.padTo(4);
    const size_t table = out.size();
    out.u32(20, uint32_t(table));
    const size_t stringCount = strings.texts().size();
    const size_t base = 4 + 8 * stringCount;
    out.reserve(base);
    out.u16(table, uint16_t(stringCount));
    out.u16(table + 2, uint16_t(base));
    // Text offsets count from the end of the table's entries, at `base`.
    size_t offset = 0;
    for (size_t i = 0; i < stringCount; ++i) {
        const std::string& text = strings.texts()[i];
        out.u32(table + 4 + 8 * i, uint32_t(offset));
        out.u32(table + 8 + 8 * i, uint32_t(text.size()));
        offset += text.size();
    }
    // Texts follow in index order with no terminator or gap, matching the offsets and lengths just
    // stored.
    for (const std::string& text : strings.texts())
        out.append(text);
    error.clear();
    return out.take();
}

} // namespace content
