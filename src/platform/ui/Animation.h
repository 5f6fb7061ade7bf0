#pragma once

// Layer animations: a timing curve, the values animations carry, and the animation
// kinds a layer runs (basic, keyframe, group, transition). An animation describes a
// change; the layer it is added to keeps the running state, so an animation object
// is not changed after it was added. All times are seconds of the platform clock
// (Clock::sharedNow()), so tests move animations with virtual time.
//
// The delegate is owned by the animation (it often is the only thing keeping the
// caller's bookkeeping alive while the animation runs). It hears did-start once and
// did-stop once for each time the animation is added: finished when it ran to its
// end, not finished when it was removed, replaced under its key or its layer went.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Path.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A cubic timing curve from (0, 0) to (1, 1) through two control points.
class TimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default, Keyboard };
    constexpr TimingFunction() = default;
    static TimingFunction functionWithName(Name name);
    static TimingFunction functionWithControlPoints(float x1, float y1, float x2, float y2);
    static TimingFunction linear() { return functionWithName(Name::Linear); }
    static TimingFunction easeIn() { return functionWithName(Name::EaseIn); }
    static TimingFunction easeOut() { return functionWithName(Name::EaseOut); }
    static TimingFunction easeInEaseOut() { return functionWithName(Name::EaseInEaseOut); }
    // The curve the keyboard slides with: leaves fast and settles gently.
    static TimingFunction keyboard() { return functionWithName(Name::Keyboard); }

    // The eased progress at time fraction `t` (clamped to 0...1).
    float valueAt(float t) const;
    bool isLinear() const { return m_x1 == m_y1 && m_x2 == m_y2; }
    bool operator==(const TimingFunction&) const = default;

private:
    float m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
};

// A value an animation moves through: a number, a point, a size, a rectangle, a
// transform or a colour. Two values of different kinds never interpolate.
class AnimationValue {
public:
    AnimationValue() = default;
    AnimationValue(float v)
        : m_value(v)
    {
    }
    AnimationValue(double v)
        : m_value(float(v))
    {
    }
    AnimationValue(int v)
        : m_value(float(v))
    {
    }
    AnimationValue(Point v)
        : m_value(v)
    {
    }
    AnimationValue(Size v)
        : m_value(v)
    {
    }
    AnimationValue(const Rect& v)
        : m_value(v)
    {
    }
    AnimationValue(const AffineTransform& v)
        : m_value(v)
    {
    }
    AnimationValue(const Color& v)
        : m_value(v)
    {
    }

    // A transform that turns by `angle` radians, however far: animations to or from it
    // turn through the whole angle (the long way past half a circle, and on with each
    // cumulative repeat), where a plain transform's turn is read from its matrix and so
    // goes the short way. `transform` holds the turn (a rotation by `angle`, maybe scaled).
    static AnimationValue turningTransform(const AffineTransform& transform, float angle)
    {
        AnimationValue value(transform);
        value.m_turn = angle;
        return value;
    }
    // The angle a turning transform was made with.
    const std::optional<float>& turn() const { return m_turn; }

    bool isNone() const { return std::holds_alternative<std::monostate>(m_value); }
    // The value as a kind; a value of another kind reads as that kind's zero.
    float floatValue() const;
    Point pointValue() const;
    Size sizeValue() const;
    Rect rectValue() const;
    AffineTransform transformValue() const;
    Color colorValue() const;
    template <typename T> bool holds() const { return std::holds_alternative<T>(m_value); }
    bool operator==(const AnimationValue&) const = default;

    using Storage = std::variant<std::monostate, float, Point, Size, Rect, AffineTransform, Color>;
    const Storage& storage() const { return m_value; }

private:
    Storage m_value;
    std::optional<float> m_turn;
};

class Animation;

// Every call has a neutral default.
class AnimationDelegate : public Object {
public:
    virtual void animationDidStart(Animation&) { }
    virtual void animationDidStop_finished(Animation&, bool) { }
};

// A delegate made of two blocks (either may be empty).
class BlockAnimationDelegate final : public AnimationDelegate {
public:
    BlockAnimationDelegate(std::function<void(Animation&)> started, std::function<void(Animation&, bool)> stopped)
        : m_started(std::move(started))
        , m_stopped(std::move(stopped))
    {
    }
    void animationDidStart(Animation& animation) override
    {
        if (m_started)
            m_started(animation);
    }
    void animationDidStop_finished(Animation& animation, bool finished) override
    {
        if (m_stopped)
            m_stopped(animation, finished);
    }

private:
    std::function<void(Animation&)> m_started;
    std::function<void(Animation&, bool)> m_stopped;
};

// What an animation shows before it begins and after it ends.
enum class FillMode : int32_t { Removed = 0, Forwards = 1, Backwards = 2, Both = 3 };

class Animation : public Object {
public:
    // Seconds of one run; 0 takes the transaction's duration when added (0.25 s unless set).
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    // When it begins: 0 means when it is added; a layer takes other values as clock time
    // (currentMediaTime() plus a delay), a group's member as seconds into the group.
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double time) { m_beginTime = time; }
    // Runs; 0 means once, infinity forever; fractions end part way.
    float repeatCount() const { return m_repeatCount; }
    void setRepeatCount(float count) { m_repeatCount = count; }
    // Each run goes to the end and back.
    bool autoreverses() const { return m_autoreverses; }
    void setAutoreverses(bool on) { m_autoreverses = on; }
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode) { m_fillMode = mode; }
    // When off, a finished animation stays on its layer (showing its end with a forwards fill).
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }
    const TimingFunction& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(const TimingFunction& function) { m_timingFunction = function; }
    AnimationDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(Ref<AnimationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Seconds from begin to end, repeats and reversals included (infinity for ever).
    double activeDuration(double duration) const;

protected:
    Animation() = default;

private:
    double m_duration = 0;
    double m_beginTime = 0;
    float m_repeatCount = 0;
    bool m_autoreverses = false;
    FillMode m_fillMode = FillMode::Removed;
    bool m_removedOnCompletion = true;
    TimingFunction m_timingFunction;
    Ref<AnimationDelegate> m_delegate;
};

// An animation of one layer value named by its key path: "position", "position.x",
// "position.y", "bounds", "bounds.size", "bounds.origin", "anchorPoint", "transform",
// "transform.scale", "transform.scale.x", "transform.scale.y", "transform.rotation"
// (also "transform.rotation.z"), "transform.translation", "transform.translation.x",
// "transform.translation.y", "opacity", "backgroundColor". Parts of the transform set
// that part of the layer's transform and keep the others.
class PropertyAnimation : public Animation {
public:
    const std::string& keyPath() const { return m_keyPath; }
    void setKeyPath(std::string keyPath) { m_keyPath = std::move(keyPath); }
    // Each repeat starts where the previous one ended.
    bool isCumulative() const { return m_cumulative; }
    void setCumulative(bool on) { m_cumulative = on; }

protected:
    explicit PropertyAnimation(std::string keyPath)
        : m_keyPath(std::move(keyPath))
    {
    }

private:
    std::string m_keyPath;
    bool m_cumulative = false;
};

// From a value to a value. A missing from-value starts at the value underneath the
// animation, a missing to-value ends there; a by-value stands for the missing one.
class BasicAnimation final : public PropertyAnimation {
public:
    explicit BasicAnimation(std::string keyPath = {})
        : PropertyAnimation(std::move(keyPath))
    {
    }
    static Ref<BasicAnimation> animationWithKeyPath(std::string keyPath)
    {
        return makeRef<BasicAnimation>(std::move(keyPath));
    }
    const AnimationValue& fromValue() const { return m_from; }
    void setFromValue(AnimationValue value) { m_from = value; }
    const AnimationValue& toValue() const { return m_to; }
    void setToValue(AnimationValue value) { m_to = value; }
    const AnimationValue& byValue() const { return m_by; }
    void setByValue(AnimationValue value) { m_by = value; }

private:
    AnimationValue m_from, m_to, m_by;
};

// Through a list of values at key times (fractions of the duration, rising from 0 to
// 1; without them the values are spaced evenly), each segment eased by its own timing
// function when given. A path (for "position") takes the place of the values: with
// a key time for each of its points (a move's, each line's, curve's and close's end
// point) it reaches each point at its time, moving at an even speed along each leg;
// without, the layer moves along it at an even speed.
class KeyframeAnimation final : public PropertyAnimation {
public:
    enum class CalculationMode { Linear, Discrete };
    explicit KeyframeAnimation(std::string keyPath = {})
        : PropertyAnimation(std::move(keyPath))
    {
    }
    static Ref<KeyframeAnimation> animationWithKeyPath(std::string keyPath)
    {
        return makeRef<KeyframeAnimation>(std::move(keyPath));
    }
    const std::vector<AnimationValue>& values() const { return m_values; }
    void setValues(std::vector<AnimationValue> values) { m_values = std::move(values); }
    const std::vector<float>& keyTimes() const { return m_keyTimes; }
    void setKeyTimes(std::vector<float> keyTimes) { m_keyTimes = std::move(keyTimes); }
    const std::vector<TimingFunction>& timingFunctions() const { return m_timingFunctions; }
    void setTimingFunctions(std::vector<TimingFunction> functions) { m_timingFunctions = std::move(functions); }
    Path* path() const { return m_path.get(); }
    void setPath(Ref<Path> path) { m_path = std::move(path); }
    CalculationMode calculationMode() const { return m_mode; }
    void setCalculationMode(CalculationMode mode) { m_mode = mode; }

private:
    std::vector<AnimationValue> m_values;
    std::vector<float> m_keyTimes;
    std::vector<TimingFunction> m_timingFunctions;
    Ref<Path> m_path;
    CalculationMode m_mode = CalculationMode::Linear;
};

// Animations run together on the group's time line: a member's begin time counts from
// the group's begin, a member without a duration takes the group's, and nothing of a
// member shows beyond the group's duration. Members' delegates are not called.
class AnimationGroup final : public Animation {
public:
    static Ref<AnimationGroup> animation() { return makeRef<AnimationGroup>(); }
    const std::vector<Ref<Animation>>& animations() const { return m_animations; }
    void setAnimations(std::vector<Ref<Animation>> animations) { m_animations = std::move(animations); }

private:
    std::vector<Ref<Animation>> m_animations;
};

// A change of a layer's subviews shown over time: the views added to it (since the
// start of this run-loop pass) come in and the views removed from it go out.
//   fade    added views fade in, removed views fade out
//   push    added views slide in from the side, removed views slide out the other way
//   moveIn  added views slide in over the removed ones, which stay
//   reveal  removed views slide out uncovering the added ones, which stay
enum class TransitionType : int32_t { Fade = 0, MoveIn = 1, Push = 2, Reveal = 3 };
// The side the new content comes from.
enum class TransitionSubtype : int32_t { FromRight = 0, FromLeft = 1, FromTop = 2, FromBottom = 3 };
// "fade", "moveIn", "push", "reveal"; "fromRight", "fromLeft", "fromTop", "fromBottom".
const char* transitionTypeName(TransitionType type);
const char* transitionSubtypeName(TransitionSubtype subtype);

class Transition final : public Animation {
public:
    static Ref<Transition> animation() { return makeRef<Transition>(); }
    TransitionType type() const { return m_type; }
    void setType(TransitionType type) { m_type = type; }
    TransitionSubtype subtype() const { return m_subtype; }
    void setSubtype(TransitionSubtype subtype) { m_subtype = subtype; }

private:
    TransitionType m_type = TransitionType::Fade;
    TransitionSubtype m_subtype = TransitionSubtype::FromRight;
};

// The clock animations run on: Clock::sharedNow(), or the moment of the frame being drawn.
double currentMediaTime();

// While one lives, currentMediaTime() stands at the moment it was made: a frame's
// animations are placed, drawn and remembered as of one moment, however long the drawing
// takes. One made inside another keeps the outer moment.
class MediaTimeFrame {
public:
    MediaTimeFrame();
    ~MediaTimeFrame();
    MediaTimeFrame(const MediaTimeFrame&) = delete;
    MediaTimeFrame& operator=(const MediaTimeFrame&) = delete;

private:
    bool m_outer = false;
};

// Groups layer changes. Transactions nest; a level's settings hold until its commit.
// A setting made with no transaction open goes to an implicit one that commits when
// the run-loop pass ends. With actions disabled, view changes inside view animations
// are not animated. The completion block runs once every animation added inside the
// transaction has stopped (on the next pass of the main run loop when none was added).
class Transaction {
public:
    static void begin();
    static void commit();
    static bool disableActions();
    static void setDisableActions(bool disable);
    static double animationDuration(); // 0.25 unless set
    static void setAnimationDuration(double seconds);
    static void setCompletionBlock(std::function<void()> block);
    // Whether begin() was called without its commit (the implicit transaction does not count).
    static bool isOpen();
};

} // namespace platform
