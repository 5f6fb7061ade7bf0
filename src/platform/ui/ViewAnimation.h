#pragma once

// View animations over the layer animations: changes made to views inside a
// begin/commit pair or an animation block (centre, frame, bounds, transform, alpha,
// background colour) are shown moving from the old value to the new one. The views
// take their new values at once; the animations only move what is drawn.
//
// Every change of one block is one run: its delegate's will-start and did-stop
// calls and its completion come once, finished when every animation of the run ran
// to its end, not finished when any was removed or replaced (by a later animation of
// the same value, say). A run with nothing to animate (no change, zero duration,
// animations off) completes finished on the next pass of the main run loop, after
// its delay. Main-thread only.

#include "platform/ui/Animation.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class View;

enum class ViewAnimationCurve : int32_t { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3, Keyboard = 7 };

// Options of the block forms; the values are those the game's code passes as numbers.
// A block takes none of its settings from an enclosing one, so the two override options
// change nothing; layout-subviews is accepted and also changes nothing (layout runs
// when the compositor draws, after the block).
enum ViewAnimationOptions : uint32_t {
    ViewAnimationOptionLayoutSubviews = 1 << 0,
    ViewAnimationOptionAllowUserInteraction = 1 << 1,
    ViewAnimationOptionBeginFromCurrentState = 1 << 2,
    ViewAnimationOptionRepeat = 1 << 3,
    ViewAnimationOptionAutoreverse = 1 << 4,
    ViewAnimationOptionOverrideInheritedDuration = 1 << 5,
    ViewAnimationOptionOverrideInheritedCurve = 1 << 6,
    ViewAnimationOptionAllowAnimatedContent = 1 << 7,
    ViewAnimationOptionShowHideTransitionViews = 1 << 8,

    ViewAnimationOptionCurveEaseInOut = 0 << 16,
    ViewAnimationOptionCurveEaseIn = 1 << 16,
    ViewAnimationOptionCurveEaseOut = 2 << 16,
    ViewAnimationOptionCurveLinear = 3 << 16,
    ViewAnimationOptionCurveKeyboard = 7 << 16,

    ViewAnimationOptionTransitionNone = 0 << 20,
    ViewAnimationOptionTransitionFlipFromLeft = 1 << 20,
    ViewAnimationOptionTransitionFlipFromRight = 2 << 20,
    ViewAnimationOptionTransitionCurlUp = 3 << 20,
    ViewAnimationOptionTransitionCurlDown = 4 << 20,
    ViewAnimationOptionTransitionCrossDissolve = 5 << 20,
    ViewAnimationOptionTransitionFlipFromTop = 6 << 20,
    ViewAnimationOptionTransitionFlipFromBottom = 7 << 20,
};

TimingFunction timingFunctionForCurve(ViewAnimationCurve curve);

class ViewAnimation {
public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    // Begin/commit form. The settings below apply to the innermost open begin.
    static void beginAnimations_context(const std::string& animationID, void* context);
    static void commitAnimations();
    static void setAnimationDuration(double seconds); // 0.2 s unless set
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(ViewAnimationCurve curve);
    static void setAnimationRepeatCount(float count);
    static void setAnimationRepeatAutoreverses(bool on);
    static void setAnimationBeginsFromCurrentState(bool on);
    // The delegate is held until the run stops. Its operations take (animation id,
    // context) and (animation id, finished, context).
    static void setAnimationDelegate(Object* delegate);
    template <typename T> static void setAnimationWillStartSelector(void (T::*method)(const std::string&, void*))
    {
        setWillStart([method](Object& target, const std::string& id, void* context) {
            if (auto* typed = dynamic_cast<T*>(&target))
                (typed->*method)(id, context);
        });
    }
    template <typename T> static void setAnimationDidStopSelector(void (T::*method)(const std::string&, bool, void*))
    {
        setDidStop([method](Object& target, const std::string& id, bool finished, void* context) {
            if (auto* typed = dynamic_cast<T*>(&target))
                (typed->*method)(id, finished, context);
        });
    }

    // Switches view animations off (changes then happen at once) or on again.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Runs the block with view animations off.
    static void performWithoutAnimation(const Animations& animations);
    // Whether changes made now are being animated.
    static bool isRecording();

    // Block forms. Options are ViewAnimationOptions.
    static void animateWithDuration_animations(double duration, const Animations& animations);
    static void animateWithDuration_animations_completion(
        double duration, const Animations& animations, Completion completion);
    static void animateWithDuration_delay_options_animations_completion(
        double duration, double delay, uint32_t options, const Animations& animations, Completion completion);

    // Runs the block as one change of `view`: with a cross-dissolve option the view's
    // subviews added and removed by the block fade in and out, and its other changes
    // show at once unless the content is to animate too; without a transition option
    // the changes animate as in an animation block. The completion runs for a zero
    // duration too.
    static void transitionWithView_duration_options_animations_completion(
        View& view, double duration, uint32_t options, const Animations& animations, Completion completion);
    // Puts `toView` in the place of `fromView` (same superview) with the transition.
    static void transitionFromView_toView_duration_options_completion(
        View& fromView, View& toView, double duration, uint32_t options, Completion completion);

    // Whether the view is being moved by a view animation run without the
    // allow-user-interaction option (hit testing passes over it until the run ends).
    static bool isViewBlockedFromTouches(const View& view);

    // Whether a view animation (or any layer animation) is still running on the view.
    static bool areAnimationsRunningOnView(const View& view);

    // Tests, the data reset: drops open begins and the enabled switch.
    static void reset();

private:
    friend class View;
    static void setWillStart(std::function<void(Object&, const std::string&, void*)> call);
    static void setDidStop(std::function<void(Object&, const std::string&, bool, void*)> call);
    // Called by views before a change of an animatable value.
    static void viewWillChange(View& view, const char* keyPath);
};

} // namespace platform
