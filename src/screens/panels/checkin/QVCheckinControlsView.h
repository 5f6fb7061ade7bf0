#pragma once

// The strip under the check-in screen's places: the check-in button with the player's
// check-ins left, the boosted check-in button with the boost's price, and the
// cross-promotion button for the studio's other game. The check-in count follows the
// player model while the strip lives.

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVButtonFrame.h"

class QVCheckinControlsViewDelegate {
public:
    virtual ~QVCheckinControlsViewDelegate() = default;
    virtual void standardCheckinTapped() = 0;
    virtual void boostedCheckinTapped() = 0;
};

class QVCheckinControlsView : public platform::View, public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVCheckinControlsView)
public:
    // The promoted game's store page.
    static constexpr const char* kPromoURL = "https://apps.apple.com/app/id482286040";

    QVCheckinControlsView();
    explicit QVCheckinControlsView(const platform::Rect& frame);
    ~QVCheckinControlsView() override;

    void doOneTimeInit();
    void updateCheckinCount();
    void playerChanged();

    void buttonClicked(QVButtonFrame& frame) override;
    void rq2XPromoClicked();

    QVCheckinControlsViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVCheckinControlsViewDelegate* delegate) { m_delegate = delegate; }

    Ref<QVButtonFrame> checkinFrame, boostedFrame, rq2XPromoFrame;
    Ref<LFrame> rq2XPromoGetFrame;
    Ref<platform::ImageView> checkinImageView, boostedImageView;
    Ref<QVFontLabel> checkinSubTextLabel, boostedSubTextLabel;

private:
    void build();
    void setupButtonFrame(QVButtonFrame& frame, QVFontLabel& subText);

    QVCheckinControlsViewDelegate* m_delegate = nullptr;
    Weak<platform::Object> m_observedPlayer;
    bool m_didOneTimeInit = false;
};
