#pragma once

// The currency bar: the local player's soft and hard currency beside their icons, and an
// add-money button. Used in the HUD and in the store's header; it follows the player
// model and rewrites a label only when its amount changed.

#include "platform/ui/ImageView.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"

class QVMoneyView : public LFrame {
    QV_DECLARE_CLASS(QVMoneyView)
public:
    using LFrame::LFrame;
    ~QVMoneyView() override;

    // Once per view: the store header's look (`storeHeaderStyle`) or the HUD's, with the
    // tablet's high-resolution art when asked.
    void doOneTimeInit_useHdOnIPad(bool storeHeaderStyle, bool useHdOnIPad);
    void updateStats();
    void playerChanged();
    // Only the subviews take touches.
    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;

    // Outlets (currency rewards fly to the two images).
    Ref<LFrame> moneyFrame() const { return m_moneyFrame; }
    void setMoneyFrame(Ref<LFrame> v) { m_moneyFrame = std::move(v); }
    Ref<LButton> addMoneyButton() const { return m_addMoneyButton; }
    void setAddMoneyButton(Ref<LButton> v) { m_addMoneyButton = std::move(v); }
    Ref<platform::ImageView> softCurrencyImage() const { return m_softCurrencyImage; }
    void setSoftCurrencyImage(Ref<platform::ImageView> v) { m_softCurrencyImage = std::move(v); }
    Ref<QVFontLabel> softCurrencyLabel() const { return m_softCurrencyLabel; }
    void setSoftCurrencyLabel(Ref<QVFontLabel> v) { m_softCurrencyLabel = std::move(v); }
    Ref<platform::ImageView> hardCurrencyImage() const { return m_hardCurrencyImage; }
    void setHardCurrencyImage(Ref<platform::ImageView> v) { m_hardCurrencyImage = std::move(v); }
    Ref<QVFontLabel> hardCurrencyLabel() const { return m_hardCurrencyLabel; }
    void setHardCurrencyLabel(Ref<QVFontLabel> v) { m_hardCurrencyLabel = std::move(v); }

    uint32_t flags = 0; // bit 0 set up

private:
    Ref<LFrame> m_moneyFrame;
    Ref<LButton> m_addMoneyButton;
    Ref<platform::ImageView> m_softCurrencyImage;
    Ref<QVFontLabel> m_softCurrencyLabel;
    Ref<platform::ImageView> m_hardCurrencyImage;
    Ref<QVFontLabel> m_hardCurrencyLabel;
    Weak<platform::Object> m_observedPlayer;
};
