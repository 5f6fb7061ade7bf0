#pragma once

// A list of sprite frames shown one after another, each for the same delay.
// The animate action plays one on a sprite.

#include "view/engine/sprites/CCSpriteFrame.h"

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
    const Frames& frames() const { return m_frames; }
    void setFrames(const Frames& frames) { m_frames = frames; }
    void addFrame(const Ref<CCSpriteFrame>& frame);
    // A frame of the whole image (through the texture cache); an image that does not
    // load gives an empty frame without texture.
    void addFrameWithFilename(const std::string& filename);
    // A frame of the texture's rectangle in points.
    void addFrameWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);

    // Properties
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    // Seconds each frame is shown.
    float delay() const { return m_delay; }
    void setDelay(float delay) { m_delay = delay; }

private:
    std::string m_name;
    float m_delay = 0;
    Frames m_frames;
};
