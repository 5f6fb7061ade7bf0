#pragma once

// The game's button: a style-drawn frame with a transparent button over it, an optional
// inset image, and a delegate or targets told of taps. HUD options, cost buttons and
// the store's buttons are all dressed from it (the dressings are QVFramePresets and the
// presets below).

#include "game/store/catalogue/LStoreAmount.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"

#include <cstdint>
#include <string>

class QVButtonFrame;

// Told of a tap on a button frame. The implementer is an object (held weakly).
class QVButtonFrameDelegate {
public:
    virtual ~QVButtonFrameDelegate() = default;
    virtual void buttonClicked(QVButtonFrame& frame) = 0;
};

class QVButtonFrame : public LFrame {
    QV_DECLARE_CLASS(QVButtonFrame)
public:
    // Subviews these tags name belong to the cost-button and badge presets.
    static constexpr int64_t kCostIconTag = 100000;
    static constexpr int64_t kBadgeTag = 100001;

    QVButtonFrame();
    explicit QVButtonFrame(const platform::Rect& frame);
    ~QVButtonFrame() override;

    // ---- set-up (once; the inset forms may run again)
    void oneTimeInit() { oneTimeInit(true); }
    void oneTimeInit(bool styled);
    bool didOneTimeInit() const { return (flags & 1u) != 0; }
    void setupForInset_configFrame(platform::Point inset, bool styled);
    void setupForInset(platform::Point inset) { setupForInset_configFrame(inset, true); }
    void setup_inset(platform::Size size, platform::Point inset);

    // ---- taps
    void buttonClicked();
    // The target's member function also runs on touch up inside; several may be added.
    template <typename T, typename C, typename M> void addTarget_action(T& target, M C::*action)
    {
        oneTimeInit(false);
        m_button->addTarget_action_forControlEvents(target, action, platform::ControlEventTouchUpInside);
    }
    void addBlock(std::function<void(platform::Control&, platform::Event*)> block);
    QVButtonFrameDelegate* buttonDelegate() const;
    // The delegate must be a platform object; it is not kept alive.
    void setButtonDelegate(QVButtonFrameDelegate* delegate);

    // ---- button and image
    LButton* button() const { return m_button.get(); }
    void enableButton(bool enabled);
    void setButtonVisibility(bool visible);
    void setInsetImage_scale(Ref<platform::Image> image, float scale);
    void setInsetImage(Ref<platform::Image> image) { setInsetImage_scale(std::move(image), 1); }
    void setInsetImageNamed(const std::string& assetName);

    // ---- presets of the game's button frame
    void setupAsTrainCellButton();
    void toggleCostButtonSubviews(bool hidden);
    void setupBadge_badgeText(const std::string& specialUsage, const std::string& text);
    void setupBadge_badgeText_offset(const std::string& specialUsage, const std::string& text, platform::Point offset);
    void setupAsCostButton(const LStoreAmount& price);
    // The HUD tool bar's option button.
    template <typename T, typename C, typename M>
    void configToolBarButtonFrame_target_sel(const std::string& assetName, T& target, M C::*action)
    {
        configToolBarButtonFrame(assetName);
        addTarget_action(target, action);
        finishToolBarButtonFrame();
    }
    void configToolBarButtonFrame(const std::string& assetName);
    void finishToolBarButtonFrame();

    uint32_t flags = 0;

private:
    Ref<LButton> m_button;
    Weak<platform::Object> m_delegateObject;
    QVButtonFrameDelegate* m_delegate = nullptr;
};
