/*
 * Declares a two-state button and the delegate that can veto or follow its changes. The button
 * holds its delegate and the user info weakly, so their owner must keep them alive.
 */
#pragma once

#include "view/uilib/LButton.h"

class LToggleButton;

class LToggleButtonDelegate : public platform::Object {
public:
    // Asked only when overridden to answer (respondsToShouldChange true).
    virtual bool respondsToShouldChange() const { return false; }
    // The number is the proposed state; returning false leaves the button as it was.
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
    // Percentage of full size shown in state 1.
    float offScale = 72;
    float duration = 0.3f;
    platform::Weak<LToggleButtonDelegate> toggleDelegate;
    platform::Weak<platform::Object> delegateUserInfo;

    void buttonTouched() override;

private:
    // Starts in state 2, at full size.
    int32_t m_state = 2;
};
