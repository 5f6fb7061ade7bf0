#pragma once

// One line of a reward on a dark rounded frame: the currency's icon and the amount
// (without its bonus). The cell of the reward pages (layout "QVRewardDetail").
//
//   for (const Ref<LUIReward>& line : reward->uiRewards())
//       cellFor(line)->configureForReward(*line);

#include "platform/ui/ImageView.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"

class LUIReward;

class QVRewardDetailView : public LFrame {
    QV_DECLARE_CLASS(QVRewardDetailView)
public:
    static constexpr const char* kNibName = "QVRewardDetail";
    static constexpr float kFrameAlpha = 100.0f / 255;

    QVRewardDetailView();
    explicit QVRewardDetailView(const platform::Rect& frame);

    // A new view from its layout; none, logged, when it does not load.
    static Ref<QVRewardDetailView> create();

    void configureForReward(const LUIReward& reward);

    Ref<QVFontLabel> textLabel;
    Ref<platform::ImageView> iconImageView;

private:
    void doOneTimeInit();
    bool m_didOneTimeInit = false;
};
