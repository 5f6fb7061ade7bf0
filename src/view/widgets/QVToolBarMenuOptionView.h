#pragma once

// One option of the HUD's tool bar: a button frame with a label under it, made from the
// layout "QVToolbarMenuOptionView" ("~iPad" on a tablet). Touches around the two fall
// through to the town.

#include "platform/ui/Layout.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVButtonFrame.h"

#include <string>

class QVToolBarMenuOptionView : public LInvisibleView {
    QV_DECLARE_CLASS(QVToolBarMenuOptionView)
public:
    using LInvisibleView::LInvisibleView;
    ~QVToolBarMenuOptionView() override;

    static constexpr const char* kLayoutName = "QVToolbarMenuOptionView";
    // The option from its layout, its outlets bound; none, logged, when the layout fails.
    static Ref<QVToolBarMenuOptionView> loadFromLayout();
    static Ref<QVToolBarMenuOptionView> fromLoadedLayout(const platform::LoadedLayout& loaded);

    void oneTimeInit();
    void configLabel(const std::string& stringKey);
    template <typename T, typename C, typename M>
    void configButtonFrame_target_sel(const std::string& assetName, T& target, M C::*action)
    {
        oneTimeInit();
        if (m_buttonFrame)
            m_buttonFrame->configToolBarButtonFrame_target_sel(assetName, target, action);
    }

    Ref<QVButtonFrame> buttonFrame() const { return m_buttonFrame; }
    void setButtonFrame(Ref<QVButtonFrame> frame) { m_buttonFrame = std::move(frame); }
    Ref<QVFontLabel> buttonLabel() const { return m_buttonLabel; }
    void setButtonLabel(Ref<QVFontLabel> label) { m_buttonLabel = std::move(label); }
    bool didOneTimeInit = false;

private:
    Ref<QVButtonFrame> m_buttonFrame;
    Ref<QVFontLabel> m_buttonLabel;
};
