/*
 * Builds a half-transparent black layer with a spinner above a line of text and lays it over a
 * host view. The constructor arranges both subviews once, showInView_withMessage() attaches and
 * raises the layer, and dismiss() takes it off again. Being dismissed is tracked apart from the
 * view's hidden state, so hiding alone does not end a showing.
 */
#include "app/QVActivityOverlay.h"

#include "platform/ui/Colors.h"

QVActivityOverlay::QVActivityOverlay(const platform::Rect& frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::colorWithWhite_alpha(0, 0.5f));
    setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    float midX = frame.size.width / 2, midY = frame.size.height / 2;
    // For a 480 by 320 frame the spinner starts at 222, 120 and ends at y 157; the label begins at
    // y 164, just below it.
    m_spinner = makeRef<platform::ActivityIndicatorView>(platform::Rect::make(midX - 18, midY - 40, 37, 37));
    m_spinner->setActivityIndicatorViewStyle(platform::ActivityIndicatorViewStyle::WhiteLarge);
    addSubview(*m_spinner);
    m_label = makeRef<platform::Label>(platform::Rect::make(0, midY + 4, frame.size.width, 30));
    m_label->setTextAlignment(platform::TextAlignment::Center);
    m_label->setTextColor(platform::colorWithWhite_alpha(1, 1));
    m_label->setBackgroundColor(platform::colorWithWhite_alpha(0, 0));
    addSubview(*m_label);
}

void QVActivityOverlay::showInView_withMessage(platform::View& host, const std::string& message)
{
    setMessage(message);
    if (superview() != &host)
        host.addSubview(*this);
    host.bringSubviewToFront(*this);
    m_dismissed = false;
    m_spinner->startAnimating();
}

void QVActivityOverlay::setMessage(const std::string& message)
{
    m_label->setText(message);
}

void QVActivityOverlay::dismiss()
{
    m_dismissed = true;
    m_spinner->stopAnimating();
    removeFromSuperview();
}
