/*
 * Remembers which object receives typed text and whether the keyboard counts as shown, and
 * announces changes through notifications. One process-wide record holds the input weakly, the
 * visible flag and the timer for the later "did" notification. Attaching or detaching an input
 * updates that record first and then posts the slide, so observers of the "will" notification
 * already see the new state. The key functions lock the input, cast it and forward the key. The
 * UTF-8 helpers at the end work on plain bytes and touch none of this state.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"

#include <cstdio>

namespace platform {

namespace {

struct KeyboardState {
    // Held weakly, so the keyboard does not keep a field alive. KeyboardInput is not itself an
    // Object, hence the dynamic_cast wherever the input is used.
    Weak<Object> input;
    bool visible = false;
    // The "did" notification still to come, or null when none is waiting.
    Ref<Timer> pendingDid;
};

KeyboardState& keyboardState()
{
    static KeyboardState state; // plain data; reset() empties it
    return state;
}

void logKeyboardProblem(const char* line)
{
    log(LogLevel::Error, LogGroup::Keyboard, line);
}

std::string keyboardRectText(const Rect& r)
{
    return stringWithFormat(
        "{{%g, %g}, {%g, %g}}", double(r.origin.x), double(r.origin.y), double(r.size.width), double(r.size.height));
}

std::string keyboardPointText(Point p)
{
    return stringWithFormat("{%g, %g}", double(p.x), double(p.y));
}

// Posts "will" at once and "did" after the slide's time, both with the same user info. On a 480 by
// 320 screen the shown frame starts at y 158 with height 162 and the hidden one at y 320, so
// showing moves the centre from y 401 to y 239.
void postKeyboardSlide(bool showing)
{
    Rect shown = Keyboard::shownFrame();
    Rect below = shown;
    below.origin.y = Screen::mainScreen().landscapeBounds().size.height;
    Rect begin = showing ? below : shown;
    Rect end = showing ? shown : below;
    auto centre = [](const Rect& r) { return Point { r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 }; };
    Value info = Value::dictionary({
        { KeyboardFrameBeginUserInfoKey, keyboardRectText(begin) },
        { KeyboardFrameEndUserInfoKey, keyboardRectText(end) },
        { KeyboardCenterBeginUserInfoKey, keyboardPointText(centre(begin)) },
        { KeyboardCenterEndUserInfoKey, keyboardPointText(centre(end)) },
        { KeyboardBoundsUserInfoKey, keyboardRectText(Rect { {}, shown.size }) },
        { KeyboardAnimationDurationUserInfoKey, Keyboard::kSlideDuration },
        { KeyboardAnimationCurveUserInfoKey, int64_t(Keyboard::kSlideCurve) },
    });
    KeyboardState& state = keyboardState();
    // A new slide drops the previous slide's waiting "did": a hide soon after a show goes
    // will-show, will-hide, did-hide.
    if (state.pendingDid)
        state.pendingDid->invalidate();
    NotificationCenter::defaultCenter().postNotificationName_object_userInfo(
        showing ? KeyboardWillShowNotification : KeyboardWillHideNotification, nullptr, info);
    state.pendingDid = RunLoop::main().scheduleOnce(Keyboard::kSlideDuration, [showing, info] {
        // Cleared before posting, so an observer that moves the keyboard again does not find the
        // timer that has just fired.
        keyboardState().pendingDid = nullptr;
        NotificationCenter::defaultCenter().postNotificationName_object_userInfo(
            showing ? KeyboardDidShowNotification : KeyboardDidHideNotification, nullptr, info);
    });
}

} // namespace

// Width alone picks the height. A 1024 by 768 screen gets 352 points, so the frame starts at y
// 416.
Rect Keyboard::shownFrame()
{
    Rect screen = Screen::mainScreen().landscapeBounds();
    // The landscape keyboard: 162 points on the phone, 352 on the tablet.
    float height = screen.size.width > 600 ? 352 : 162;
    return Rect::make(0, screen.size.height - height, screen.size.width, height);
}

bool Keyboard::isVisible()
{
    return keyboardState().visible;
}

KeyboardInput* Keyboard::input()
{
    // The locked reference ends with this statement, so the result is borrowed: it stays usable
    // while something else owns the input.
    return dynamic_cast<KeyboardInput*>(keyboardState().input.lock().get());
}

void Keyboard::attach(Object& input)
{
    QV_ASSERT_MAIN_THREAD();
    QV_ASSERT(dynamic_cast<KeyboardInput*>(&input), "the keyboard types only into keyboard inputs");
    KeyboardState& state = keyboardState();
    // Replaced before the visibility test, so focus can pass from one field to another without a
    // second slide.
    state.input = Weak<Object>(&input);
    if (state.visible)
        return;
    state.visible = true;
    postKeyboardSlide(true);
}

void Keyboard::detach(const Object& input)
{
    QV_ASSERT_MAIN_THREAD();
    KeyboardState& state = keyboardState();
    // A field that has already lost the keyboard must not close it: after attach(B), detach(A)
    // changes nothing.
    if (state.input.address() != &input)
        return;
    state.input = nullptr;
    if (!state.visible)
        return;
    state.visible = false;
    postKeyboardSlide(false);
}

bool Keyboard::typeText(std::string_view text)
{
    // The strong reference keeps the input alive while its own handler runs, even if that handler
    // drops the field.
    Ref<Object> keep = keyboardState().input.lock();
    auto* target = dynamic_cast<KeyboardInput*>(keep.get());
    if (!target)
        return false;
    // One bad sequence refuses the whole text; no valid part of it is inserted.
    if (!isValidUTF8(text)) {
        logKeyboardProblem("typed text is not UTF-8; refused");
        return false;
    }
    target->insertText(std::string(text));
    return true;
}

bool Keyboard::pressBackspace()
{
    Ref<Object> keep = keyboardState().input.lock();
    auto* target = dynamic_cast<KeyboardInput*>(keep.get());
    if (!target)
        return false;
    target->deleteBackward();
    return true;
}

bool Keyboard::pressReturn()
{
    Ref<Object> keep = keyboardState().input.lock();
    auto* target = dynamic_cast<KeyboardInput*>(keep.get());
    if (!target)
        return false;
    target->returnPressed();
    return true;
}

void Keyboard::reset()
{
    KeyboardState& state = keyboardState();
    // Otherwise the timer would still post its "did" after the reset. No hide notification is sent
    // here.
    if (state.pendingDid)
        state.pendingDid->invalidate();
    state = KeyboardState {};
}

bool isValidUTF8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 gives 2, while a stray continuation
        // byte such as 0x80 gives 0 and is refused.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // Keeps the payload bits of the lead byte. For C3 A9 that is 3, and the loop makes it 3 <<
        // 6 | 0x29 = 0xE9.
        uint32_t cp = length == 1 ? c : c & (0xff >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past the last code point.
        static constexpr uint32_t kLeast[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // Indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it
        // fails.
        if (cp < kLeast[length] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
            return false;
        i += length;
    }
    return true;
}

size_t lastUTF8CharacterLength(std::string_view text)
{
    if (text.empty())
        return 0;
    size_t n = 1;
    // Steps back over continuation bytes, at most four bytes in all, and expects valid UTF-8. For
    // 61 C3 A9 it passes A9, stops at C3 and returns 2.
    while (n < text.size() && n < 4 && (static_cast<unsigned char>(text[text.size() - n]) & 0xc0) == 0x80)
        ++n;
    return n;
}

} // namespace platform
