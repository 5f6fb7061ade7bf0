#pragma once

// A view laid over another while something loads: a white spinner under an (empty)
// label, over an optional dark veil, faded in and out.
//
//   LLoadingView& loading = LLoadingView::loadingViewInView(*screen);   // held by `screen`
//   ...
//   loading.removeView();
//
// Main thread only.

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/View.h"
#include "view/uilib/QVFontLabel.h"

class LLoadingView : public platform::View {
    QV_DECLARE_CLASS(LLoadingView)
public:
    static constexpr float kLabelWidth = 280;
    static constexpr float kLabelHeight = 50;
    static constexpr float kLabelFontSize = 17; // the platform's standard label size
    static constexpr const char* kFadeKey = "layerAnimation";

    LLoadingView();
    explicit LLoadingView(const platform::Rect& frame);

    // A new loading view covering `view`, which holds it.
    static LLoadingView& loadingViewInView(platform::View& view);
    void removeView();

    float backgroundOpacity() const { return m_backgroundOpacity; }
    void setBackgroundOpacity(float opacity);
    QVFontLabel* label() const { return m_label.get(); }
    platform::ActivityIndicatorView* activityIndicator() const { return m_indicator.get(); }

    void drawRect(const platform::Rect& rect) override;

private:
    static void addFade(platform::View& view);

    float m_backgroundOpacity = 0;
    Ref<QVFontLabel> m_label;
    Ref<platform::ActivityIndicatorView> m_indicator;
};
