#pragma once

// The on-screen keyboard's stand-in. A text field that becomes first responder shows
// it; text typed at the window (or by a script) goes to that field. Showing and
// hiding post the keyboard notifications with the keys the game reads: the frames
// and centres at the start and end of the slide (screen coordinates, as text
// "{{x, y}, {w, h}}" and "{x, y}"), its bounds, the slide's duration and its curve.
// "Did" notifications follow the "will" ones once the slide's time has passed on
// the platform clock.
//
// Typed text is outside input: it must be UTF-8, and a field holds at most
// kMaxTextBytes (the rest is refused with a log line).

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Timer.h"

#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* KeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* KeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* KeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* KeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* KeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* KeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* KeyboardCenterBeginUserInfoKey = "UIKeyboardCenterBeginUserInfoKey";
inline constexpr const char* KeyboardCenterEndUserInfoKey = "UIKeyboardCenterEndUserInfoKey";
inline constexpr const char* KeyboardBoundsUserInfoKey = "UIKeyboardBoundsUserInfoKey";
inline constexpr const char* KeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* KeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// What the keyboard types into (text fields).
class KeyboardInput {
public:
    virtual ~KeyboardInput() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnPressed() = 0;
};

class Keyboard {
public:
    static constexpr size_t kMaxTextBytes = 4096;
    static constexpr double kSlideDuration = 0.25;
    static constexpr int32_t kSlideCurve = 7; // the keyboard curve of view animations

    // The keyboard's frame on screen when shown (landscape: the bottom of the screen).
    static Rect shownFrame();
    static bool isVisible();
    // The input typed into now; none while hidden.
    static KeyboardInput* input();

    // For text fields: `input` (an Object implementing KeyboardInput) takes the keys;
    // the keyboard slides in unless it is already up. hide slides it out.
    static void attach(Object& input);
    static void detach(const Object& input);

    // Keys from the window or a script. False (and nothing typed) when no input has
    // the keyboard, or the text is not UTF-8.
    static bool typeText(std::string_view text);
    static bool pressBackspace();
    static bool pressReturn();

    // Tests, the data reset: hidden, no input, no pending notifications.
    static void reset();
};

// UTF-8 helpers for text fields: whether `text` is well-formed UTF-8, and the byte
// length of the last character of `text` (0 for empty text).
bool isValidUTF8(std::string_view text);
size_t lastUTF8CharacterLength(std::string_view text);

} // namespace platform
