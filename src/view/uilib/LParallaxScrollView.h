#pragma once

// Horizontal scroll views stacked over one area: the first added is the foreground the
// finger drags, every later one follows it at a fixed ratio so all of them reach their
// right ends together. The delegate hears the foreground's scrolling.
//
//   auto parallax = makeRef<LParallaxScrollView>(Rect::make(0, 0, 320, 200));
//   parallax->addScrollView(*front);   // factor 1, parallax becomes its delegate
//   parallax->addScrollView(*back);    // follows at (back width - 320) / (front width - 320)
//
// Main thread only.

#include "platform/ui/ScrollView.h"

#include <vector>

class LParallaxScrollView;

// Every message must be answered; a null delegate ignores them.
class LParallaxScrollViewDelegate {
public:
    virtual ~LParallaxScrollViewDelegate() = default;
    virtual void parallaxScrollViewDidScroll(LParallaxScrollView& view) = 0;
    virtual void parallaxScrollViewWillBeginDragging(LParallaxScrollView& view) = 0;
    virtual void parallaxScrollViewDidEndDragging_willDecelerate(LParallaxScrollView& view, bool decelerate) = 0;
    virtual void parallaxScrollViewDidEndDecelerating(LParallaxScrollView& view) = 0;
    virtual void parallaxScrollViewDidEndScrollingAnimation(LParallaxScrollView& view) = 0;
};

class LParallaxScrollLayer final : public platform::Object {
public:
    Ref<platform::ScrollView> scrollView;
    float scrollFactor = 0;
};

class LParallaxScrollView : public platform::View, public platform::ScrollViewDelegate {
    QV_DECLARE_CLASS(LParallaxScrollView)
public:
    LParallaxScrollView();
    explicit LParallaxScrollView(const platform::Rect& frame);
    ~LParallaxScrollView() override;

    void addScrollView(platform::ScrollView& scrollView);
    const std::vector<Ref<LParallaxScrollLayer>>& parallaxScrollLayers() const { return m_layers; }

    LParallaxScrollViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(LParallaxScrollViewDelegate* delegate) { m_delegate = delegate; }

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(platform::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

private:
    std::vector<Ref<LParallaxScrollLayer>> m_layers;
    LParallaxScrollViewDelegate* m_delegate = nullptr;
};
