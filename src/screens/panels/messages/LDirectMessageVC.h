#pragma once

// The popup of a direct message from the game's team (layout "LDirectMessageView"): the
// message's background, title and description, its action button and close button where
// the message places them, and an optional countdown to the end of a store promotion,
// bundle or currency pack. The delegate (kept) does the game's side: the record of views
// and clicks, analytics and the actions.

#include "base/core/LGameTimerListener.h"
#include "game/model/definitions/LDirectMessageDef.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"
#include "view/uilib/QVFontLabel.h"

class LDirectMessageVC;

class LDirectMessageDelegate : public platform::Object {
public:
    virtual void closeClicked(LDirectMessageVC& screen) = 0;
    virtual void directMessageAppeared(LDirectMessageVC& screen) = 0;
    virtual void buttonClicked_withAction_parameters(
        LDirectMessageVC& screen, const std::string& action, const platform::Value& parameters)
        = 0;
};

class LDirectMessageVC : public LViewController, public LGameTimerListener {
    QV_DECLARE_CLASS(LDirectMessageVC)
public:
    static constexpr const char* kNibName = "LDirectMessageView";
    static constexpr double kCountdownTick = 1.0;
    // Below this many seconds left the countdown shows the short time text.
    static constexpr double kLongCountdownSeconds = 60;

    explicit LDirectMessageVC(Ref<LDirectMessageDef> def = {});
    ~LDirectMessageVC() override;
    static Ref<LDirectMessageVC> initWithDef(Ref<LDirectMessageDef> def)
    {
        return makeRef<LDirectMessageVC>(std::move(def));
    }

    const Ref<LDirectMessageDef>& dmDef() const { return m_dmDef; }
    const Ref<LDirectMessageDelegate>& delegate() const { return m_delegate; }
    void setDelegate(Ref<LDirectMessageDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setupFrames();
    void setupCountdownLabel();
    void updateCountdownTimer();
    static double remainingSecondsForTimedElementId_type(const std::string& identifier, const std::string& kind);
    void closeClicked();
    void buttonClicked();
    void timerFired(float elapsedSeconds) override;
    bool countdownRunning() const { return m_listening; }

    void resetIBOutlets() override;

    Ref<LFrame> contentFrame, buttonFrame, closeButtonFrame;
    Ref<QVFontLabel> descriptionLabel, countdownLabel;
    Ref<LButton> button, closeButton;

private:
    void stopCountdown();

    Ref<LDirectMessageDef> m_dmDef;
    Ref<LDirectMessageDelegate> m_delegate;
    bool m_listening = false;
};

// The game's side of a shown direct message. `closed` runs when the player closes it (the
// town returns to its default state).
class QVDirectMessageDelegate final : public LDirectMessageDelegate {
public:
    explicit QVDirectMessageDelegate(std::function<void()> closed = {})
        : m_closed(std::move(closed))
    {
    }
    void closeClicked(LDirectMessageVC& screen) override;
    void directMessageAppeared(LDirectMessageVC& screen) override;
    void buttonClicked_withAction_parameters(
        LDirectMessageVC& screen, const std::string& action, const platform::Value& parameters) override;

private:
    std::function<void()> m_closed;
};
