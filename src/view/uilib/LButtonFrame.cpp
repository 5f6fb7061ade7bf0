/*
 * Builds a frame and a button that drives it, then puts the pair in a view. The frame comes from
 * the virtual newFrame, so a subclass can change its kind and keep this wiring.
 */
#include "view/uilib/LButtonFrame.h"

using namespace platform;

void LButtonFrame::initWithView_withDelegate_action_rect(View& view, Action action, const Rect& rect)
{
    m_frame = newFrame(rect);
    m_button = makeRef<LButton>(m_frame->bounds());
    m_button->setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleWidth
        | ViewAutoresizingFlexibleRightMargin | ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleHeight
        | ViewAutoresizingFlexibleBottomMargin);
    m_button->setParentFrame(m_frame.get());
    m_frame->addSubview(*m_button);
    view.addSubview(*m_frame);
    // An empty std::function throws when called, so it is never registered.
    if (action)
        m_button->addBlock_forControlEvents(std::move(action), ControlEventTouchUpInside);
}
