#pragma once

// A list of sprite frames shown one after another, each for the same delay.
// The animate action plays one on a sprite.

#include "engine/CCSpriteFrame.h"

#include <string>
#include <vector>

class CCAnimation : public platform::Object {
public:
    using Frames = std::vector<Ref<CCSpriteFrame>>;

    // Creation (no frames and delay 0 unless given)
    static Ref<CCAnimation> animation() { return makeRef<CCAnimation>(); }
    static Ref<CCAnimation> animationWithFrames(const Frames& frames);
    void initWithFrames(const Frames& frames) { initWithFrames_delay(frames, 0); }
    // Holds its own copy of the list (the frames themselves are shared).
    static Ref<CCAnimation> animationWithFrames_delay(const Frames& frames, float delay);
    void initWithFrames_delay(const Frames& frames, float delay);
    std::string description() const override;

    // Frames in play order
    const Frames& frames() const { return frames_; }
    void setFrames(const Frames& frames) { frames_ = frames; }
    void addFrame(const Ref<CCSpriteFrame>& frame);
    // A frame of the texture's rectangle in points.
    void addFrameWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);

    // Properties
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // Seconds each frame is shown.
    float delay() const { return delay_; }
    void setDelay(float delay) { delay_ = delay; }

private:
    std::string name_;
    float delay_ = 0;
    Frames frames_;
};
