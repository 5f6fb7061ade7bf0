/*
 * Assembles an on/off switch from a button, a background frame, an indicator dot on the left and
 * an accessory on the right. Both constructors call setup, which places the parts from the current
 * bounds and registers toggleState for touch up inside. State changes pass through setOn_animated,
 * which keeps the dot's image and m_on in step.
 */
#include "view/uilib/LTogglePushButton.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Images.h"

using namespace platform;

QV_DEFINE_CLASS(LTogglePushButton, platform::Button, builder)
{
    (void)builder;
}

LTogglePushButton::LTogglePushButton()
    : Button(Rect::make(0, 0, 60, 26))
{
    setup();
}

LTogglePushButton::LTogglePushButton(const Rect& frame)
    : Button(frame)
{
    setup();
}

void LTogglePushButton::setup()
{
    Size size = bounds().size;
    m_background = makeRef<LFrame>(bounds());
    m_indicator = makeRef<LFrame>(Rect::make(0, 0, 13, 13));
    // In the default 60 by 26 switch the dot's centre is (15, 13), so its 13-point frame would
    // start at (8.5, 6.5); integral() moves the edges to whole points.
    m_indicator->setCenter({ 0.25f * size.width, 0.5f * size.height });
    m_indicator->setFrame(m_indicator->frame().integral());
    m_indicator->setImage(Images::imageNamed("GreyDot.png"));
    m_indicator->scaleImage = true;
    m_indicator->setUserInteractionEnabled(false);
    m_accessory = makeRef<LFrame>(Rect::make(0, 0, 22, 22));
    m_accessory->setCenter({ 0.75f * size.width, 0.5f * size.height });
    m_accessory->setCornerRadius(3);
    m_accessory->scaleImage = true;
    m_accessory->setUserInteractionEnabled(false);
    addTarget_action_forControlEvents(*this, &LTogglePushButton::toggleState, ControlEventTouchUpInside);
    m_background->addSubview(*m_indicator);
    m_background->addSubview(*m_accessory);
    m_background->gradient().startColor = Color::gray(250.0f / 255);
    m_background->gradient().endColor = Color::gray(230.0f / 255);
    // With the frames ignoring touches, the button beneath receives them.
    m_background->setUserInteractionEnabled(false);
    insertSubview_atIndex(*m_background, 0);
    // The switch's corners are rounded by 3 and its content clipped to them.
    setCornerRadius(3);
    setClipsToBounds(true);
}

void LTogglePushButton::setOn_animated(bool on, bool)
{
    // The second parameter is ignored: the image changes at once whether or not animation is asked
    // for.
    m_indicator->setImage(Images::imageNamed(on ? "GreenDot.png" : "GreyDot.png"));
    m_indicator->setNeedsDisplay();
    m_on = on;
}

void LTogglePushButton::toggleState()
{
    setOn_animated(!m_on, true);
}

void LTogglePushButton::setAccessoryContainer(Ref<LFrame> container)
{
    // The old container leaves the background before its reference is replaced. The new one keeps
    // its own frame and corners, since the placement in setup is not repeated; a null container
    // leaves the switch without an accessory.
    if (m_accessory)
        m_accessory->removeFromSuperview();
    m_accessory = std::move(container);
    if (m_accessory)
        m_background->addSubview(*m_accessory);
}

void LTogglePushButton::sendActionsForControlEvents(uint32_t events, Event* event)
{
    Button::sendActionsForControlEvents(events, event);
    // The base call has already run toggleState through the registered action, so this second flip
    // restores the state: off, on, off.
    if (events & ControlEventTouchUpInside)
        setOn_animated(!m_on, true);
}
