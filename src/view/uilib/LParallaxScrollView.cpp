/*
 * Stacks scroll views over one area and moves the later ones in proportion to the first. Each
 * added view gets a factor from its content width, and every scroll event of the first view sets
 * the others' offsets from those factors. Drag and animation events are passed on to the delegate.
 */
#include "view/uilib/LParallaxScrollView.h"

#include "platform/foundation/Assert.h"

#include <cmath>

using namespace platform;

QV_DEFINE_CLASS(LParallaxScrollView, platform::View, builder)
{
}

LParallaxScrollView::LParallaxScrollView()
    : LParallaxScrollView(Rect {})
{
}

LParallaxScrollView::LParallaxScrollView(const Rect& frame)
    : View(frame)
{
}

LParallaxScrollView::~LParallaxScrollView()
{
    for (auto& layer : m_layers)
        layer->scrollView->setDelegate(nullptr);
}

void LParallaxScrollView::addScrollView(ScrollView& scrollView)
{
    auto layer = makeRef<LParallaxScrollLayer>();
    layer->scrollView = Ref<ScrollView>(&scrollView);
    const float width = bounds().size.width;
    if (m_layers.empty()) {
        QV_ASSERT(!scrollView.delegateObject(),
            "Foreground scroll view must have no delegate before it gets added to the parallax manager");
        layer->scrollFactor = 1.0f;
        scrollView.setDelegate(this);
    } else {
        // A foreground no wider than the view cannot scroll, so nothing behind it moves.
        const float travel = m_layers.front()->scrollView->contentSize().width - width;
        layer->scrollFactor = travel != 0 ? (scrollView.contentSize().width - width) / travel : 0;
    }
    scrollView.setFrame(bounds());
    m_layers.push_back(layer);
    addSubview(scrollView);
    // Puts each new layer behind the earlier ones, which keeps the first on top for the finger.
    sendSubviewToBack(scrollView);
}

void LParallaxScrollView::scrollViewDidScroll(ScrollView& scrollView)
{
    // The delegate runs first and still sees the followers at their previous offsets.
    if (m_delegate)
        m_delegate->parallaxScrollViewDidScroll(*this);
    const float x = scrollView.contentOffset().x;
    for (size_t i = 1; i < m_layers.size(); ++i)
        m_layers[i]->scrollView->setContentOffset({ std::trunc(x * m_layers[i]->scrollFactor), 0 });
}

void LParallaxScrollView::scrollViewWillBeginDragging(ScrollView&)
{
    if (m_delegate)
        m_delegate->parallaxScrollViewWillBeginDragging(*this);
}

void LParallaxScrollView::scrollViewDidEndDragging_willDecelerate(ScrollView&, bool decelerate)
{
    if (m_delegate)
        m_delegate->parallaxScrollViewDidEndDragging_willDecelerate(*this, decelerate);
}

void LParallaxScrollView::scrollViewDidEndDecelerating(ScrollView&)
{
    if (m_delegate)
        m_delegate->parallaxScrollViewDidEndDecelerating(*this);
}

void LParallaxScrollView::scrollViewDidEndScrollingAnimation(ScrollView&)
{
    if (m_delegate)
        m_delegate->parallaxScrollViewDidEndScrollingAnimation(*this);
}
