#pragma once

#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"

#include <functional>

class LButtonFrame : public platform::Object {
public:
    using Action = std::function<void(platform::Control&, platform::Event*)>;
    LButtonFrame() = default;
    // Makes the frame (newFrame) in `view` with a button covering it that also runs `action`
    // on touch up inside.
    void initWithView_withDelegate_action_rect(platform::View& view, Action action, const platform::Rect& rect);
    virtual Ref<LFrame> newFrame(const platform::Rect& rect) const { return makeRef<LFrame>(rect); }
    const Ref<LFrame>& frame() const { return m_frame; }
    void setFrame(Ref<LFrame> frame) { m_frame = std::move(frame); }
    const Ref<LButton>& button() const { return m_button; }
    void setButton(Ref<LButton> button) { m_button = std::move(button); }

private:
    Ref<LFrame> m_frame;
    Ref<LButton> m_button;
};
