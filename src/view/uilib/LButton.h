#pragma once

// Buttons of the UI library: a transparent platform button laid over a style-drawn
// frame (its parent frame) that it drives: highlight and a grow animation on touch
// down, back on release, a click sound, grey while disabled. Beside it the small
// controls built on it: segment buttons and the control that keeps one selected,
// toggle buttons, a push toggle with a dot, button+frame pairs, a blocking overlay
// and a container whose own area lets touches through.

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

class LSegmentButton : public LButton {
    QV_DECLARE_CLASS(LSegmentButton)
public:
    LSegmentButton();
    explicit LSegmentButton(const platform::Rect& frame);

private:
    void keepSelectedOnRelease();
};

class LSegmentControl final : public platform::Object {
public:
    void addButton(LButton& button) { m_buttons.push_back(Ref<LButton>(&button)); }
    const std::vector<Ref<LButton>>& buttonArray() const { return m_buttons; }
    // The button at the index touched, every other one at rest; any index is stored.
    void setButtonSelectedAtIndex(int32_t index);
    int32_t selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int32_t index) { m_selectedIndex = index; }

private:
    std::vector<Ref<LButton>> m_buttons;
    int32_t m_selectedIndex = 0;
};

class LToggleButton;

class LToggleButtonDelegate : public platform::Object {
public:
    // Asked only when overridden to answer (respondsToShouldChange true).
    virtual bool respondsToShouldChange() const { return false; }
    virtual bool toggleButton_shouldChangeStateTo(LToggleButton&, int32_t) { return true; }
    virtual void toggleButton_changedState_withUserInfo(LToggleButton&, int32_t, platform::Object*) { }
};

class LToggleButton : public LButton {
    QV_DECLARE_CLASS(LToggleButton)
public:
    LToggleButton();
    explicit LToggleButton(const platform::Rect& frame);

    int32_t state() const { return m_state; }
    void setState(int32_t state);
    void setStateAndUpdateDisplay(int32_t state);
    float offScale = 72;
    float duration = 0.3f;
    platform::Weak<LToggleButtonDelegate> toggleDelegate;
    platform::Weak<platform::Object> delegateUserInfo;

    void buttonTouched() override;

private:
    int32_t m_state = 2;
};

class LTogglePushButton : public platform::Button {
    QV_DECLARE_CLASS(LTogglePushButton)
public:
    LTogglePushButton();
    explicit LTogglePushButton(const platform::Rect& frame);

    bool isOn() const { return m_on; }
    void setOn(bool on) { setOn_animated(on, false); }
    void setOn_animated(bool on, bool animated);
    void toggleState();
    const Ref<LFrame>& indicatorView() const { return m_indicator; }
    const Ref<LFrame>& accessoryContainer() const { return m_accessory; }
    void setAccessoryContainer(Ref<LFrame> container);
    // Touch up inside sent from code leaves the switch as it was.
    void sendActionsForControlEvents(uint32_t events, platform::Event* event = nullptr) override;

private:
    void setup();
    Ref<LFrame> m_background;
    Ref<LFrame> m_indicator;
    Ref<LFrame> m_accessory;
    bool m_on = false;
};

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

class LButtonPillFrame : public LButtonFrame {
public:
    Ref<LFrame> newFrame(const platform::Rect& rect) const override { return makeRef<LPillFrame>(rect); }
    LPillFrame* getPillFrame() const { return dynamic_cast<LPillFrame*>(frame().get()); }
};

class LBlockingOverlay : public platform::View {
    QV_DECLARE_CLASS(LBlockingOverlay)
public:
    LBlockingOverlay();
    explicit LBlockingOverlay(const platform::Rect& frame);
    const std::string& text() const { return m_label->text(); }
    void setText(const std::string& text) { m_label->setText(text); }
    const Ref<QVFontLabel>& textLabel() const { return m_label; }
    void setTextLabel(Ref<QVFontLabel> label) { m_label = std::move(label); }
    void layoutSubviews() override;
    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;

private:
    void setup();
    Ref<QVFontLabel> m_label;
};

class LInvisibleView : public platform::View {
    QV_DECLARE_CLASS(LInvisibleView)
public:
    using View::View;
    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;
};
