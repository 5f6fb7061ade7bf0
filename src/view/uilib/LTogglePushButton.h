/*
 * Declares a push button that holds an on/off state and shows it with an indicator image. Its
 * views sit inside one background frame, and the accessory view can be replaced by the owner.
 */
#pragma once

#include "platform/ui/Button.h"
#include "view/uilib/LFrame.h"

class LTogglePushButton : public platform::Button {
    QV_DECLARE_CLASS(LTogglePushButton)
public:
    LTogglePushButton();
    explicit LTogglePushButton(const platform::Rect& frame);

    bool isOn() const { return m_on; }
    void setOn(bool on) { setOn_animated(on, false); }
    // Changes state and image without sending a control event; the animated flag has no effect.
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
    // Starts off, matching the grey dot that setup loads.
    bool m_on = false;
};
