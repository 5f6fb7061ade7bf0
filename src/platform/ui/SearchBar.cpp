/*
 * Puts a text field and a Cancel button in one bar and turns their events into calls on a single
 * delegate. The bar is the field's delegate and the target of both controls' actions, so typing,
 * the return key and a Cancel press arrive here first and go out again with the bar as sender. The
 * delegate is held weakly: each forwarding method locks it for the length of the call and skips
 * the call, or takes a default answer, when it is gone.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/GraphicsContext.h"

namespace platform {

QV_DEFINE_CLASS(SearchBar, View, builder)
{
    builder.property("placeholder", &SearchBar::placeholder, &SearchBar::setPlaceholder);
    builder.property("showsCancelButton", &SearchBar::showsCancelButton, &SearchBar::setShowsCancelButton);
}

SearchBar::SearchBar()
    : SearchBar(Rect::make(0, 0, 320, 44))
{
}

SearchBar::SearchBar(const Rect& frame)
    : View(frame)
    , m_field(makeRef<TextField>())
    , m_cancelButton(Button::buttonWithType(ButtonType::RoundedRect))
{
    m_field->setBorderStyle(TextBorderStyle::RoundedRect);
    m_field->setFont(Label::systemFontOfSize(14));
    m_field->setDelegate(this);
    m_field->addTarget_action_forControlEvents(*this, &SearchBar::fieldChanged, ControlEventEditingChanged);
    addSubview(*m_field);
    m_cancelButton->setTitle_forState("Cancel", ControlStateNormal);
    m_cancelButton->titleLabel().setFont(Label::boldSystemFontOfSize(12));
    m_cancelButton->addTarget_action_forControlEvents(*this, &SearchBar::cancelPressed, ControlEventTouchUpInside);
    // Matches m_showsCancelButton, which starts false; setShowsCancelButton changes the two
    // together.
    m_cancelButton->setHidden(true);
    addSubview(*m_cancelButton);
}

SearchBarDelegate* SearchBar::delegate() const
{
    return dynamic_cast<SearchBarDelegate*>(m_delegate.lock().get());
}

void SearchBar::setText(const std::string& text)
{
    // Equal text is not a change, so a delegate that sets the same text again from
    // searchBar_textDidChange does not start a loop.
    if (text == m_field->text())
        return;
    m_field->setText(text);
    // Text set by code is reported to the delegate just as typed text is.
    fieldChanged();
}

void SearchBar::setShowsCancelButton(bool shows)
{
    m_showsCancelButton = shows;
    m_cancelButton->setHidden(!shows);
    setNeedsLayout();
}

void SearchBar::layoutSubviews()
{
    Rect b = bounds();
    // In a bar 320 wide the field takes 308, or 244 with the button, which then runs from 256 to
    // 314. A very narrow bar gives the field width 0, not a negative one.
    float cancelWidth = m_showsCancelButton ? 64 : 0;
    m_field->setFrame(Rect::make(6, 7, std::max(b.size.width - 12 - cancelWidth, 0.0f), b.size.height - 14));
    m_cancelButton->setFrame(Rect::make(b.size.width - cancelWidth, 7, cancelWidth - 6, b.size.height - 14));
}

void SearchBar::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    Rect b = bounds();
    auto gradient = Gradient::gradientWithColors({ { 0.73f, 0.77f, 0.8f, 1 }, { 0.55f, 0.6f, 0.65f, 1 } });
    context->drawLinearGradient(*gradient, b.origin, { b.origin.x, b.maxY() }, 0);
}

void SearchBar::fieldChanged()
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<SearchBarDelegate*>(keep.get()))
        d->searchBar_textDidChange(*this, m_field->text());
}

void SearchBar::cancelPressed()
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<SearchBarDelegate*>(keep.get()))
        d->searchBarCancelButtonClicked(*this);
}

bool SearchBar::textFieldShouldBeginEditing(TextField&)
{
    Ref<Object> keep = m_delegate.lock();
    auto* d = dynamic_cast<SearchBarDelegate*>(keep.get());
    // Without a delegate editing is allowed.
    return !d || d->searchBarShouldBeginEditing(*this);
}

void SearchBar::textFieldDidBeginEditing(TextField&)
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<SearchBarDelegate*>(keep.get()))
        d->searchBarTextDidBeginEditing(*this);
}

void SearchBar::textFieldDidEndEditing(TextField&)
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<SearchBarDelegate*>(keep.get()))
        d->searchBarTextDidEndEditing(*this);
}

bool SearchBar::textFieldShouldReturn(TextField&)
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<SearchBarDelegate*>(keep.get()))
        d->searchBarSearchButtonClicked(*this);
    return true;
}

} // namespace platform
