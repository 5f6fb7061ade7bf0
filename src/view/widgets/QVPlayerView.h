#pragma once

// The HUD's player panel: level, experience bar, the money bar, the check-in counter and
// the pet check-in button. It follows the player model's changes, the game timer (every
// 10 s) and the pets' check-in expiry, and redraws only what changed. Made from the
// layout "QVPlayerView".

#include "base/core/LGameTimerListener.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layout.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"
#include "view/uilib/LProgressFrame.h"
#include "view/widgets/QVMoneyView.h"

class QVPlayerView : public LInvisibleView, public LGameTimerListener {
    QV_DECLARE_CLASS(QVPlayerView)
public:
    static constexpr const char* kLayoutName = "QVPlayerView";
    static constexpr double kTimerInterval = 10.0;

    using LInvisibleView::LInvisibleView;
    ~QVPlayerView() override;
    // From the layout, every outlet bound (the money bar's too); none, logged, when it fails.
    static Ref<QVPlayerView> create();
    // The panel of a loaded layout, its outlets bound; none when the root is no panel.
    static Ref<QVPlayerView> createFromLayout(const platform::LoadedLayout& loaded);

    // Once: dresses the parts and starts following the player.
    void bind(bool useHdOnIPad);
    void refreshStatsDisplay();
    void refreshPetCheckinButton();
    void hideCheckinFrame(bool hidden);
    void playerChanged();
    void petCheckinExpired();
    void timerFired(float elapsedSeconds) override;
    void petCheckinButtonClicked();

    // Outlets (experience rewards fly to the experience bar).
    Ref<platform::Button> xpProgressBackgroundFrame() const { return m_xpProgressBackgroundFrame; }
    void setXpProgressBackgroundFrame(Ref<platform::Button> v) { m_xpProgressBackgroundFrame = std::move(v); }
    Ref<platform::ImageView> topRightCloudImageView() const { return m_topRightCloudImageView; }
    void setTopRightCloudImageView(Ref<platform::ImageView> v) { m_topRightCloudImageView = std::move(v); }
    Ref<platform::ImageView> topLeftCloudImageView() const { return m_topLeftCloudImageView; }
    void setTopLeftCloudImageView(Ref<platform::ImageView> v) { m_topLeftCloudImageView = std::move(v); }
    Ref<LFrame> playerLevelFrame() const { return m_playerLevelFrame; }
    void setPlayerLevelFrame(Ref<LFrame> v) { m_playerLevelFrame = std::move(v); }
    Ref<LButton> petCheckinButton() const { return m_petCheckinButton; }
    void setPetCheckinButton(Ref<LButton> v) { m_petCheckinButton = std::move(v); }
    Ref<LProgressFrame> xpProgressFrame() const { return m_xpProgressFrame; }
    void setXpProgressFrame(Ref<LProgressFrame> v) { m_xpProgressFrame = std::move(v); }
    Ref<LButton> checkinButton() const { return m_checkinButton; }
    void setCheckinButton(Ref<LButton> v) { m_checkinButton = std::move(v); }
    Ref<LFrame> checkinFrame() const { return m_checkinFrame; }
    void setCheckinFrame(Ref<LFrame> v) { m_checkinFrame = std::move(v); }
    Ref<QVMoneyView> moneyView() const { return m_moneyView; }
    void setMoneyView(Ref<QVMoneyView> v) { m_moneyView = std::move(v); }

    uint32_t flags = 0; // bit 0 first refresh done

private:
    Ref<platform::Button> m_xpProgressBackgroundFrame;
    Ref<platform::ImageView> m_topRightCloudImageView;
    Ref<platform::ImageView> m_topLeftCloudImageView;
    Ref<LFrame> m_playerLevelFrame;
    Ref<LButton> m_petCheckinButton;
    Ref<LProgressFrame> m_xpProgressFrame;
    Ref<LButton> m_checkinButton;
    Ref<LFrame> m_checkinFrame;
    Ref<QVMoneyView> m_moneyView;
    Weak<platform::Object> m_observedPlayer;
    bool m_bound = false;
};
