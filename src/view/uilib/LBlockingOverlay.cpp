/*
 * Dims what lies beneath with translucent black, shows a centred white message and takes the
 * touches offered to it. Both constructors go through setup, so the label exists as soon as the
 * overlay does.
 */
#include "view/uilib/LBlockingOverlay.h"

#include "platform/ui/Colors.h"

using namespace platform;

QV_DEFINE_CLASS(LBlockingOverlay, platform::View, builder)
{
    (void)builder;
}

LBlockingOverlay::LBlockingOverlay()
{
    setup();
}

LBlockingOverlay::LBlockingOverlay(const Rect& frame)
    : View(frame)
{
    setup();
}

void LBlockingOverlay::setup()
{
    setBackgroundColor(Color { 0, 0, 0, 0.75f });
    Rect b = bounds();
    m_label = makeRef<QVFontLabel>(Rect::make(b.origin.x + 5, b.origin.y + 5, b.size.width - 10, b.size.height - 10));
    m_label->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setTextColor(whiteColor());
    m_label->setBackgroundColor(clearColor());
    // Zero means no line limit, so long messages wrap.
    m_label->setNumberOfLines(0);
    addSubview(*m_label);
}

void LBlockingOverlay::layoutSubviews()
{
    View::layoutSubviews();
    Rect b = bounds();
    // Keeps a 5 point margin on each side: a 110 by 60 overlay gives a 100 by 50 label.
    m_label->setFrame(Rect::make(b.origin.x + 5, b.origin.y + 5, b.size.width - 10, b.size.height - 10));
}

View* LBlockingOverlay::hitTest_withEvent(Point, Event*)
{
    // Every touch offered, wherever it is, while the overlay shows; a hidden or
    // switched-off overlay lets touches pass like any view.
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01f)
        return nullptr;
    // Answering with the overlay itself keeps touches from the views beneath and from the label.
    return this;
}
