/*
 * Holds a single line of UTF-8 text, edits it at its end through the shared Keyboard and draws it
 * with its border, placeholder and caret. becomeFirstResponder and resignFirstResponder move the
 * keyboard between fields and keep m_editing in step with it. Typed input goes through insertText
 * or deleteBackward into replaceRange, which asks the delegate, checks the limits and reports the
 * change. Ranges count characters while m_text is stored in bytes, so the two helpers at the top
 * convert between them. Methods that call out hold references to the field and its delegate until
 * they return.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Byte offset of the character at `index` (the end when past it).
size_t textFieldByteOffset(const std::string& text, size_t index)
{
    // Steps over a lead byte and then its continuation bytes, those of the form 10xxxxxx. In "añb"
    // the ñ takes two bytes, so index 1 gives 1, index 2 gives 3, and index 9 gives the size, 4.
    size_t offset = 0;
    for (size_t i = 0; i < index && offset < text.size(); ++i) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xc0) == 0x80)
            ++offset;
    }
    return offset;
}

// Counts the bytes that start a character, so "añb" gives 3. A combining mark counts as a
// character of its own.
size_t textFieldCharacterCount(std::string_view text)
{
    return size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

} // namespace

QV_DEFINE_CLASS(TextField, Control, builder)
{
    builder.property("text", &TextField::text, &TextField::setText);
    builder.property("placeholder", &TextField::placeholder, &TextField::setPlaceholder);
    builder.property("borderStyle", &TextField::borderStyleValue, &TextField::setBorderStyleValue);
    builder.property("secureTextEntry", &TextField::isSecureTextEntry, &TextField::setSecureTextEntry);
}

TextField::TextField()
    : TextField(Rect {})
{
}

TextField::TextField(const Rect& frame)
    : Control(frame)
    , m_font(Label::systemFontOfSize(17))
{
    setOpaque(false);
}

TextField::~TextField()
{
    // The field must not remain the keyboard's input once it is gone.
    Keyboard::detach(*this);
}

TextFieldDelegate* TextField::delegate() const
{
    // Null when the delegate is gone or isn't a TextFieldDelegate. The reference taken here ends
    // with the return, which is why the editing methods lock m_delegate themselves and keep the
    // result.
    return dynamic_cast<TextFieldDelegate*>(m_delegate.lock().get());
}

void TextField::setText(const std::string& text)
{
    // A refused text leaves the old one in place. The UTF-8 check matters because the character
    // helpers rely on well-formed text. Setting text this way asks no delegate and sends no change
    // event; replaceRange does that.
    if (text.size() > Keyboard::kMaxTextBytes || !isValidUTF8(text)) {
        log(LogLevel::Error, LogGroup::TextField,
            "text refused (not UTF-8, or longer than " + std::to_string(Keyboard::kMaxTextBytes) + " bytes)");
        return;
    }
    m_text = text;
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& placeholder)
{
    m_placeholder = placeholder;
    setNeedsDisplay();
}

void TextField::setFont(Ref<Font> font)
{
    // Null brings back the default font, so m_font can be used without a test when drawing.
    m_font = font ? std::move(font) : Label::systemFontOfSize(17);
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_borderStyle = style;
    setNeedsDisplay();
}

void TextField::setBorderStyleValue(int32_t style)
{
    // Numbers outside 0 to 3 go to the nearer end: 9 becomes 3.
    setBorderStyle(TextBorderStyle(std::clamp(style, 0, 3)));
}

void TextField::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    setNeedsDisplay();
}

size_t TextField::characterCount() const
{
    return textFieldCharacterCount(m_text);
}

std::string TextField::displayedText() const
{
    if (!m_secure)
        return m_text;
    // One bullet for each character, not each byte, so "añb" shows three.
    std::string dots;
    for (size_t i = 0; i < characterCount(); ++i)
        dots += "\u2022";
    return dots;
}

bool TextField::becomeFirstResponder()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_editing)
        return true;
    if (!isEnabled())
        return false;
    // Delegate calls, actions and observers may drop the last outside reference to the field or
    // its delegate; these two keep both alive to the end of the method.
    Ref<TextField> protect { *this };
    Ref<Object> keep = m_delegate.lock();
    auto* d = dynamic_cast<TextFieldDelegate*>(keep.get());
    if (d && !d->textFieldShouldBeginEditing(*this))
        return false;
    // Another field that has the keyboard hands it over: the keyboard stays up.
    Ref<Object> other { dynamic_cast<Object*>(Keyboard::input()) };
    // The previous input is read before this call, which replaces it. Attaching before the other
    // field resigns means its own detach comes when the keyboard already has a new input.
    Keyboard::attach(*this);
    // If the other field's delegate refuses to end editing, that field gets the keyboard back and
    // this one never starts.
    if (auto* field = dynamic_cast<TextField*>(other.get()); field && field != this && !field->resignFirstResponder()) {
        Keyboard::attach(*field);
        return false;
    }
    // Set once the handover has succeeded, so the delegate, the actions and the observers, told in
    // that order, find the field editing.
    m_editing = true;
    if (m_clearsOnBeginEditing)
        m_text.clear();
    setNeedsDisplay();
    if (d)
        d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin, nullptr);
    NotificationCenter::defaultCenter().postNotificationName_object(TextFieldTextDidBeginEditingNotification, protect);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!m_editing)
        return true;
    Ref<TextField> protect { *this };
    Ref<Object> keep = m_delegate.lock();
    auto* d = dynamic_cast<TextFieldDelegate*>(keep.get());
    if (d && !d->textFieldShouldEndEditing(*this))
        return false;
    // Cleared before anyone is told, so a callback that calls resignFirstResponder again returns
    // at the first test instead of ending twice.
    m_editing = false;
    Keyboard::detach(*this);
    setNeedsDisplay();
    if (d)
        d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd, nullptr);
    NotificationCenter::defaultCenter().postNotificationName_object(TextFieldTextDidEndEditingNotification, protect);
    return true;
}

// Insertion and deletion both come through here. The range is in characters: replacing { 1, 1 } of
// "añb" with nothing cuts bytes 1 to 3 and leaves "ab".
void TextField::replaceRange(TextRange range, const std::string& replacement)
{
    Ref<TextField> protect { *this };
    Ref<Object> keep = m_delegate.lock();
    auto* d = dynamic_cast<TextFieldDelegate*>(keep.get());
    if (d && !d->textField_shouldChangeCharactersInRange_replacementString(*this, range, replacement))
        return;
    // Worked out after the delegate has answered, since it may have changed the text. Offsets stop
    // at the end of the text, so a range past it stays within bounds for substr.
    size_t from = textFieldByteOffset(m_text, range.location);
    size_t to = textFieldByteOffset(m_text, range.location + range.length);
    std::string changed = m_text.substr(0, from) + replacement + m_text.substr(to);
    // A maximum length of 0 means no limit. An empty replacement passes the length test even if
    // the text is still too long: with a limit of 10, a text of 12 set from code can be deleted
    // down to 11.
    if (changed.size() > Keyboard::kMaxTextBytes
        || (m_maximumLength > 0 && textFieldCharacterCount(changed) > m_maximumLength && !replacement.empty())) {
        log(LogLevel::Info, LogGroup::TextField, "typing past the field's limit refused");
        return;
    }
    // A replacement that leaves the text the same sends no event or notification.
    if (changed == m_text)
        return;
    m_text = std::move(changed);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged, nullptr);
    NotificationCenter::defaultCenter().postNotificationName_object(TextFieldTextDidChangeNotification, protect);
}

void TextField::insertText(const std::string& text)
{
    if (!m_editing || text.empty())
        return;
    // Typing goes in at the end of the text, where the caret is drawn.
    replaceRange({ characterCount(), 0 }, text);
}

void TextField::deleteBackward()
{
    // The empty test also keeps characterCount() - 1 from wrapping around, as the count is
    // unsigned.
    if (!m_editing || m_text.empty())
        return;
    // The whole last character, never a part of one.
    replaceRange({ characterCount() - 1, 1 }, {});
}

void TextField::returnPressed()
{
    if (!m_editing)
        return;
    Ref<TextField> protect { *this };
    Ref<Object> keep = m_delegate.lock();
    auto* d = dynamic_cast<TextFieldDelegate*>(keep.get());
    if (d && !d->textFieldShouldReturn(*this))
        return;
    // A field wired to "did end on exit" gives the keyboard up; otherwise its delegate decides.
    bool endsOnExit = actionCountForControlEvent(ControlEventEditingDidEndOnExit) > 0;
    // The wiring was counted before this call, so an action that changes it doesn't alter the
    // outcome. If an action has already ended the editing, the resign below returns at once.
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit, nullptr);
    if (endsOnExit)
        resignFirstResponder();
}

void TextField::endTrackingWithTouch_withEvent(Touch*, Event*)
{
    // Editing starts when the touch lifts inside the field; dragging out before lifting leaves it
    // alone.
    if (isTouchInside())
        becomeFirstResponder();
}

void TextField::didMoveToWindow()
{
    // Leaving the window first tries the ordinary way out, with its delegate calls, event and
    // notification.
    if (!window() && m_editing && !resignFirstResponder()) {
        // Its delegate wants it to go on, but nothing off screen can edit.
        m_editing = false;
        // This forced end only clears the state and lets go of the keyboard; the did-end calls
        // aren't sent.
        Keyboard::detach(*this);
        setNeedsDisplay();
    }
}

void TextField::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    Rect b = bounds();
    context->saveGState();
    switch (m_borderStyle) {
    case TextBorderStyle::None:
        break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        context->setStrokeColor({ 0, 0, 0, 1 });
        context->setLineWidth(1);
        // A stroke spreads half its width to each side of its path, so the half-point inset keeps
        // a one-point line inside the bounds.
        context->strokeRect(Rect::make(b.origin.x + 0.5f, b.origin.y + 0.5f, b.size.width - 1, b.size.height - 1));
        break;
    case TextBorderStyle::RoundedRect:
        context->setFillColor({ 1, 1, 1, 1 });
        context->addRoundedRect(
            Rect::make(b.origin.x + 0.5f, b.origin.y + 0.5f, b.size.width - 1, b.size.height - 1), 6);
        // Filled before the outline is stroked, so the white doesn't cover the inner half of the
        // line.
        context->fillPath();
        context->setStrokeColor({ 0.6f, 0.6f, 0.6f, 1 });
        context->addRoundedRect(
            Rect::make(b.origin.x + 0.5f, b.origin.y + 0.5f, b.size.width - 1, b.size.height - 1), 6);
        context->strokePath();
        break;
    }
    bool showPlaceholder = m_text.empty() && !m_placeholder.empty();
    std::string shown = showPlaceholder ? m_placeholder : displayedText();
    float inset = m_borderStyle == TextBorderStyle::None ? 0 : 6;
    float lineHeight = std::ceil(m_font->lineHeight());
    // One line, centred in height: with a height of 31 and a line of 21 it starts 5 down. A 200
    // wide field with a border leaves 200 - 12 = 188 for text.
    Rect textRect = Rect::make(b.origin.x + inset, b.origin.y + (b.size.height - lineHeight) / 2,
        std::max(b.size.width - 2 * inset, 0.0f), lineHeight);
    context->setFillColor(showPlaceholder ? Color { 0.7f, 0.7f, 0.7f, 1 } : m_textColor);
    Size drawn = context->drawText(shown, *m_font, textRect, m_alignment, LineBreakMode::TailTruncation);
    if (m_editing) {
        // The caret after the text.
        float x = std::min(textRect.origin.x + (showPlaceholder ? 0 : drawn.width) + 1, textRect.maxX());
        // The caret stops at the right edge of the text area: in an area from 6 to 194, a drawn
        // width of 50 puts it at 57, and a width of 188 at 194 instead of 195. A placeholder's
        // width is not counted, as the field is still empty.
        context->setFillColor({ 0.25f, 0.4f, 0.9f, 1 });
        context->fillRect(Rect::make(x, textRect.origin.y, 2, lineHeight));
    }
    context->restoreGState();
}

} // namespace platform
