#pragma once

// A named keyframe animation from the keyframe animation file: keyframes over a
// number of ticks at a frame rate, and which properties any keyframe sets (an
// animation applies only those).

#include "view/engine/sprites/CCAnimation.h"
#include "view/world/anim/LGAnimationFrame.h"

#include <vector>

class LGAnimation : public platform::Object {
public:
    // The most ticks an animation may have: the engine animation holds one frame per tick.
    static constexpr uint32_t kMaxFrameCount = 1u << 16;

    // One file entry. False (with a log line) for an entry the game cannot play: not
    // an object, no text "name", a frame rate that is not a positive number, or more
    // than kMaxFrameCount ticks.
    bool initFromInfoDictionary(const platform::Value& info);

    const std::string& name() const { return m_name; }
    float frameRate() const { return m_frameRate; }
    float timePerFrame() const { return 1.0f / m_frameRate; }
    uint32_t frameCount() const { return m_frameCount; }
    const std::vector<Ref<LGAnimationFrame>>& frames() const { return m_frames; }
    float duration() const { return timePerFrame() * float(m_frameCount); }
    // timePerFrame, or the largest float for fewer than 2 ticks.
    float frameDelay() const;
    bool hasOffset() const { return m_hasOffset; }
    bool hasScale() const { return m_hasScale; }
    bool hasAlpha() const { return m_hasAlpha; }
    bool hasRotate() const { return m_hasRotate; }
    bool hasVisible() const { return m_hasVisible; }

    // The keyframe shown at t (0 to 1); the last one past the keyframes' ticks; none
    // without keyframes.
    LGAnimationFrame* frameAtParameterizedTime(float t) const;
    // The first keyframe with a frame key, or none.
    LGAnimationFrame* firstValidFrame() const;
    // One sprite frame per tick (hidden ticks add none), built once.
    const Ref<CCAnimation>& getEngineAnimation() const;

private:
    std::string m_name;
    float m_frameRate = 1;
    uint32_t m_frameCount = 0;
    std::vector<Ref<LGAnimationFrame>> m_frames;
    bool m_hasOffset = false;
    bool m_hasScale = false;
    bool m_hasAlpha = false;
    bool m_hasRotate = false;
    bool m_hasVisible = false;
    mutable Ref<CCAnimation> m_engineAnim;
};
