#pragma once

// The UI library's button: a transparent platform button laid over a style-drawn
// frame (its parent frame) that it drives: highlight and a grow animation on touch
// down, back on release, a click sound, grey while disabled. The controls built on
// it (segments, toggles, button+frame pairs) each have a header of their own.

#include "base/core/LAudioSystem.h"
#include "platform/ui/Button.h"
#include "view/uilib/LFrameAnimation.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/QVFontLabel.h"

#include <functional>
#include <vector>

class LButton : public platform::Button {
    QV_DECLARE_CLASS(LButton)
public:
    LButton();
    explicit LButton(const platform::Rect& frame);
    ~LButton() override;
    static void reset() { }

    LFrame* parentFrame() const { return m_parentFrame.lock().get(); }
    void setParentFrame(LFrame* frame) { m_parentFrame = platform::Weak<LFrame>(frame); }
    float expandScale = 100;
    QVUISound clickSound = 0;
    bool darkenOnHighlight = true;
    bool graysImageWhenDisabled = true;
    bool darkensImageWhenDisabled = false;

    virtual void buttonTouched();
    void buttonClickCanceled();
    void buttonClicked();
    Ref<LFrameAnimationContext> getButtonAnimForExpand(bool expand) const;
    void setEnabled(bool enabled) override;
    // Nothing is sent while the application ignores interaction events.
    void sendAction_forEvent(const platform::ControlAction& action, platform::Event* event) override;

protected:
    void initCommon();

private:
    platform::Weak<LFrame> m_parentFrame;
};
