/*
 * Builds a keyframe animation from one dictionary and answers which keyframe belongs to a moment.
 * initFromInfoDictionary fills the keyframes and the flags telling which properties occur; the
 * time lookup then adds up keyframe durations in ticks until it passes the wanted one. The engine
 * animation is made from the same keyframes on first request and held until the next successful
 * initialisation.
 */
#include "view/world/anim/LGAnimation.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A value that is present but not a number counts as missing here, though initFromInfoDictionary
// still sets the flag for its property.
float keyframeNumber(const platform::Value& frame, const char* key, float missing)
{
    const platform::Value* value = frame.find(key);
    return value && value->isNumber() ? value->floatValue() : missing;
}

} // namespace

bool LGAnimation::initFromInfoDictionary(const platform::Value& info)
{
    const platform::Value& name = info["name"];
    if (!info.isDictionary() || !name.isString()) {
        LLOG_ERROR(LogGroup::LGameWorld, "keyframe animation refused: no text \"name\"");
        return false;
    }
    const float frameRate = info["frameRate"].floatValue();
    // timePerFrame divides by this rate. NaN <= 0 is false, so it takes the finite test to refuse
    // NaN.
    if (!std::isfinite(frameRate) || frameRate <= 0) {
        LLOG_ERROR(LogGroup::LGameWorld, "keyframe animation %@ refused: the frame rate is not a positive number",
            name.stringValue());
        return false;
    }
    const int64_t frameCount = info["frameCount"].longLongValue();
    // Compared in 64 bits before narrowing: 65536 ticks pass, 65537 are refused.
    if (frameCount > int64_t(kMaxFrameCount)) {
        LLOG_ERROR(LogGroup::LGameWorld, "keyframe animation %@ refused: %lld ticks", name.stringValue(),
            (long long)frameCount);
        return false;
    }
    // Members change only after the checks, so a refused entry leaves the object as it was.
    m_name = name.stringValue();
    m_frameRate = frameRate;
    m_frameCount = frameCount > 0 ? uint32_t(frameCount) : 0;
    m_frames.clear();
    m_hasOffset = m_hasScale = m_hasAlpha = m_hasRotate = m_hasVisible = false;
    m_engineAnim = nullptr;
    for (const platform::Value& entry : info["frames"].arrayItems()) {
        std::optional<std::string> key;
        if (const platform::Value* frameName = entry.find("name"); frameName && frameName->isString())
            key = frameName->stringValue();
        else
            m_hasVisible = true;
        m_hasOffset = m_hasOffset || entry.contains("x") || entry.contains("y");
        m_hasScale = m_hasScale || entry.contains("sx") || entry.contains("sy");
        m_hasAlpha = m_hasAlpha || entry.contains("alpha");
        m_hasRotate = m_hasRotate || entry.contains("rotate");
        const int64_t duration = entry["duration"].longLongValue();
        Ref<LGAnimationFrame> frame = makeRef<LGAnimationFrame>();
        frame->initWithDuration_frameKey_offset_scale_alpha_rotate(
            uint32_t(std::clamp<int64_t>(duration, 0, std::numeric_limits<uint32_t>::max())), std::move(key),
            CGPoint { keyframeNumber(entry, "x", 0), keyframeNumber(entry, "y", 0) },
            CGPoint { keyframeNumber(entry, "sx", 1), keyframeNumber(entry, "sy", 1) },
            keyframeNumber(entry, "alpha", 1), keyframeNumber(entry, "rotate", 0));
        m_frames.push_back(std::move(frame));
    }
    return true;
}

float LGAnimation::frameDelay() const
{
    return m_frameCount < 2 ? std::numeric_limits<float>::max() : timePerFrame();
}

LGAnimationFrame* LGAnimation::frameAtParameterizedTime(float t) const
{
    if (m_frames.empty())
        return nullptr;
    const float ticks = t * float(m_frameCount);
    // Negative progress and NaN fail the comparison and become tick 0; converting them to unsigned
    // directly could be undefined.
    const uint32_t tick = ticks > 0 ? uint32_t(ticks) : 0;
    uint64_t sum = 0;
    // With durations 2 and 3 over 5 ticks, t = 0.5 gives tick 2: the sum 2 is not above it but 5
    // is, so the second keyframe is returned. At t = 1 no sum exceeds tick 5, which leaves the
    // last keyframe.
    for (const Ref<LGAnimationFrame>& frame : m_frames) {
        sum += frame->duration();
        if (sum > tick)
            return frame.get();
    }
    return m_frames.back().get();
}

LGAnimationFrame* LGAnimation::firstValidFrame() const
{
    for (const Ref<LGAnimationFrame>& frame : m_frames)
        if (frame->frameKey())
            return frame.get();
    return nullptr;
}

const Ref<CCAnimation>& LGAnimation::getEngineAnimation() const
{
    if (m_engineAnim)
        return m_engineAnim;
    CCAnimation::Frames frames;
    size_t index = 0;
    uint32_t counter = 0;
    // Keyframes A and B with durations 2 and 1 over 5 ticks give A A B B B: the index stops at the
    // last keyframe, which fills the rest. A duration of 0 still takes one tick here.
    for (uint32_t tick = 0; tick < m_frameCount && !m_frames.empty(); ++tick) {
        const LGAnimationFrame& frame = *m_frames[index];
        if (CCSpriteFrame* spriteFrame = frame.spriteFrame())
            frames.push_back(Ref<CCSpriteFrame>(spriteFrame));
        if (++counter >= frame.duration()) {
            index = std::min(index + 1, m_frames.size() - 1);
            counter = 0;
        }
    }
    // Held from now on, so the sprite frames must be available before the first call.
    m_engineAnim = CCAnimation::animationWithFrames_delay(frames, frameDelay());
    return m_engineAnim;
}
