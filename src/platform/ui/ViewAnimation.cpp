/*
 * Turns changes made to views inside an open block into layer animations that share one start call
 * and one completion. Opening a block, by begin or by a closure call, pushes it on a shared stack.
 * Each animatable change then has to report itself through viewWillChange before the new value is
 * set, so that the innermost block can note the old one. Closing pops the block, compares old
 * values with the layer's current ones, and adds an animation for each that differs. A shared run
 * object counts those animations as their delegate and makes the closing calls when the last one
 * stops. The work belongs to the main thread.
 */
#include "platform/ui/ViewAnimation.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

constexpr double kViewAnimationDefaultDuration = 0.2;

// One block's animations: its calls and completion come once for all of them.
class ViewAnimationRun final : public AnimationDelegate {
public:
    std::string animationID;
    void* context = nullptr;
    // Held strongly until end() lets go of it, so the delegate outlives the animations that report
    // to it.
    Ref<Object> delegate;
    std::function<void(Object&, const std::string&, void*)> willStart;
    std::function<void(Object&, const std::string&, bool, void*)> didStop;
    ViewAnimation::Completion completion;
    // Animations and transitions of this run that have not stopped yet; the stop that brings it to
    // zero ends the run.
    int32_t outstanding = 0;
    // A block run without the allow-user-interaction option keeps its views from touches until it ends.
    bool blocksTouches = false;
    // Weak, so blocking touches does not keep a view alive. A view appears once per recorded
    // change, so it can be listed twice.
    std::vector<Weak<View>> views;

    void animationDidStart(Animation&) override { begin(); }
    void animationDidStop_finished(Animation&, bool finished) override
    {
        // One interrupted animation makes the whole run unfinished: stops of true, false, true
        // report false.
        m_allFinished = m_allFinished && finished;
        if (--outstanding == 0)
            end();
    }
    void begin()
    {
        // Every animation of the run reports its start here, but only the first gets through to
        // willStart.
        if (m_begun)
            return;
        m_begun = true;
        if (delegate && willStart)
            willStart(*delegate, animationID, context);
    }
    void end();

private:
    bool m_begun = false;
    bool m_ended = false;
    // Starts true, so a run that ends with nothing to animate reports that it finished.
    bool m_allFinished = true;
};

// Runs that keep their views from touches, until they end.
std::vector<Ref<ViewAnimationRun>>& touchBlockingViewAnimationRuns()
{
    static SharedSlot<std::vector<Ref<ViewAnimationRun>>> slot;
    return slot.value();
}

void ViewAnimationRun::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // A run that had no animation never got a start call, so it is made here; willStart thus comes
    // before didStop in every run. It does nothing if the run has begun.
    begin();
    // The list below may hold the last reference to this run, and the callbacks may drop others;
    // this one keeps the members valid to the end of the function.
    Ref<ViewAnimationRun> protect { *this };
    // Leaves the list before the callbacks, so code in didStop or the completion already finds the
    // views open to touches.
    std::erase_if(touchBlockingViewAnimationRuns(), [this](const Ref<ViewAnimationRun>& r) { return r.get() == this; });
    if (delegate && didStop)
        didStop(*delegate, animationID, m_allFinished, context);
    // Moved out before the call, so the closure and what it captured are released when end()
    // returns, not when the run dies.
    if (auto block = std::move(completion)) {
        completion = nullptr;
        block(m_allFinished);
    }
    delegate = nullptr;
}

// One property's value before the block touched it. The view is held so that its layer still
// exists at commit; the key path is kept as a bare pointer, so its text must outlive the block.
struct ViewAnimationChange {
    Ref<View> view;
    const char* keyPath;
    AnimationValue from;
};

// An open begin (or block): its settings and the changes made inside it.
struct ViewAnimationBlock {
    double duration = kViewAnimationDefaultDuration;
    double delay = 0;
    ViewAnimationCurve curve = ViewAnimationCurve::EaseInOut;
    float repeatCount = 0;
    bool autoreverses = false;
    bool beginsFromCurrentState = false;
    Ref<ViewAnimationRun> run = makeRef<ViewAnimationRun>();
    std::vector<ViewAnimationChange> changes;
};

struct ViewAnimationState {
    // Open blocks, the innermost last; settings and changes go to the last one.
    std::vector<ViewAnimationBlock> blocks;
    int32_t disabled = 0; // performWithoutAnimation nesting
    bool enabled = true;

    // Never destroyed, like the layer engine that holds the runs; the data reset empties it.
    static ViewAnimationState& shared()
    {
        static SharedSlot<ViewAnimationState> slot;
        return slot.value();
    }
};

void logViewAnimationProblem(const char* line)
{
    log(LogLevel::Error, LogGroup::ViewAnimation, line);
}

bool viewAnimationsAllowed()
{
    ViewAnimationState& state = ViewAnimationState::shared();
    return state.enabled && state.disabled == 0 && !Transaction::disableActions();
}

// The curve sits in bits 16 to 19 of the options: 0x20000 gives 2, and options of 0 give curve 0.
ViewAnimationCurve viewAnimationCurveFromOptions(uint32_t options)
{
    return ViewAnimationCurve((options >> 16) & 0xF);
}

// Completes a run with nothing to animate, after its delay, on the main loop.
void finishViewAnimationRunLater(Ref<ViewAnimationRun> run, double delay)
{
    // The closure's reference keeps the run alive until the loop calls it. Even with no delay the
    // completion comes from the main loop, not from within the caller's own call.
    auto finish = [run] { run->end(); };
    if (delay > 0)
        RunLoop::main().performAfterDelay(delay, finish);
    else
        RunLoop::main().perform(finish);
}

// Must run after the block's changes are made, since the layer's value at this moment is taken as
// the end of each animation.
void commitViewAnimationBlock(ViewAnimationBlock block)
{
    Ref<ViewAnimationRun> run = block.run;
    std::vector<Ref<BasicAnimation>> animations;
    // Bare layer pointers are enough here: the block's changes hold the views, which own their
    // layers, until this function returns.
    std::vector<std::pair<Layer*, const char*>> targets;
    if (block.duration > 0) {
        // Read once, so that all delayed animations of the block begin at the same moment.
        double now = currentMediaTime();
        for (ViewAnimationChange& change : block.changes) {
            Layer& layer = change.view->layer();
            AnimationValue to = layer.valueForKeyPath(change.keyPath);
            // A property set to its old value, or changed and changed back, needs no animation.
            if (to == change.from)
                continue;
            auto animation = BasicAnimation::animationWithKeyPath(change.keyPath);
            animation->setFromValue(change.from);
            animation->setToValue(to);
            animation->setDuration(block.duration);
            animation->setTimingFunction(timingFunctionForCurve(block.curve));
            animation->setRepeatCount(block.repeatCount);
            animation->setAutoreverses(block.autoreverses);
            if (block.delay > 0) {
                animation->setBeginTime(now + block.delay);
                // The layer already holds the final value, so without this fill it would show the
                // end state during the delay and then jump back to the start.
                animation->setFillMode(FillMode::Backwards);
            }
            animation->setDelegate(run);
            animations.push_back(animation);
            targets.emplace_back(&layer, change.keyPath);
        }
    }
    if (animations.empty()) {
        // A transition of the run may still be running; it ends the run when it stops.
        if (run->outstanding == 0)
            finishViewAnimationRunLater(run, block.delay);
        return;
    }
    // Counted in full before any is added, so a stop that arrives during the loop cannot end the
    // run early. With a transition already counted, three animations make it 4.
    run->outstanding += int32_t(animations.size());
    if (run->blocksTouches) {
        // Takes every recorded change, including those skipped above because the value came out
        // the same.
        for (const ViewAnimationChange& change : block.changes)
            run->views.push_back(Weak<View>(*change.view));
        touchBlockingViewAnimationRuns().push_back(run);
    }
    for (size_t i = 0; i < animations.size(); ++i)
        targets[i].first->addAnimation_forKey(*animations[i], targets[i].second);
}

void openViewAnimationBlock(double duration, double delay, uint32_t options, ViewAnimation::Completion completion)
{
    ViewAnimationBlock block;
    block.duration = duration;
    block.delay = std::max(delay, 0.0);
    block.curve = viewAnimationCurveFromOptions(options);
    if (options & ViewAnimationOptionRepeat)
        block.repeatCount = std::numeric_limits<float>::infinity();
    block.autoreverses = options & ViewAnimationOptionAutoreverse;
    block.beginsFromCurrentState = options & ViewAnimationOptionBeginFromCurrentState;
    block.run->completion = std::move(completion);
    block.run->blocksTouches = !(options & ViewAnimationOptionAllowUserInteraction);
    ViewAnimationState::shared().blocks.push_back(std::move(block));
}

// Needs an open block. It leaves the stack before the commit, so changes made from then on are
// recorded in the enclosing block, if there is one.
void closeViewAnimationBlock()
{
    auto& blocks = ViewAnimationState::shared().blocks;
    ViewAnimationBlock block = std::move(blocks.back());
    blocks.pop_back();
    commitViewAnimationBlock(std::move(block));
}

} // namespace

TimingFunction timingFunctionForCurve(ViewAnimationCurve curve)
{
    switch (curve) {
    case ViewAnimationCurve::EaseInOut:
        return TimingFunction::easeInEaseOut();
    case ViewAnimationCurve::EaseIn:
        return TimingFunction::easeIn();
    case ViewAnimationCurve::EaseOut:
        return TimingFunction::easeOut();
    case ViewAnimationCurve::Linear:
        return TimingFunction::linear();
    case ViewAnimationCurve::Keyboard:
        return TimingFunction::keyboard();
    }
    // Reached by values outside the enumeration, which the four-bit options field can produce.
    return TimingFunction::easeInEaseOut();
}

// Begin/commit

void ViewAnimation::beginAnimations_context(const std::string& animationID, void* context)
{
    QV_ASSERT_MAIN_THREAD();
    ViewAnimationBlock block;
    block.run->animationID = animationID;
    block.run->context = context;
    ViewAnimationState::shared().blocks.push_back(std::move(block));
}

void ViewAnimation::commitAnimations()
{
    if (ViewAnimationState::shared().blocks.empty()) {
        logViewAnimationProblem("commit without a begin; ignored");
        return;
    }
    closeViewAnimationBlock();
}

// Applies a setting to the innermost open block. The return leaves the calling setter, so a
// setting made with no block open is dropped silently.
#define QV_VIEW_ANIMATION_SETTING(statement)                                                                           \
    do {                                                                                                               \
        auto& blocks = ViewAnimationState::shared().blocks;                                                            \
        if (blocks.empty())                                                                                            \
            return;                                                                                                    \
        ViewAnimationBlock& block = blocks.back();                                                                     \
        statement;                                                                                                     \
    } while (0)

void ViewAnimation::setAnimationDuration(double seconds)
{
    // Negative and non-finite values become 0, and a block of duration 0 makes no animations: its
    // changes show at once and its completion still comes.
    QV_VIEW_ANIMATION_SETTING(block.duration = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0);
}

void ViewAnimation::setAnimationDelay(double seconds)
{
    QV_VIEW_ANIMATION_SETTING(block.delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0);
}

void ViewAnimation::setAnimationCurve(ViewAnimationCurve curve)
{
    QV_VIEW_ANIMATION_SETTING(block.curve = curve);
}

void ViewAnimation::setAnimationRepeatCount(float count)
{
    QV_VIEW_ANIMATION_SETTING(block.repeatCount = count);
}

void ViewAnimation::setAnimationRepeatAutoreverses(bool on)
{
    QV_VIEW_ANIMATION_SETTING(block.autoreverses = on);
}

// Read when a change is recorded, so it affects only changes made after this call. Duration,
// delay, curve and repeat are read at commit and may be set after the changes.
void ViewAnimation::setAnimationBeginsFromCurrentState(bool on)
{
    QV_VIEW_ANIMATION_SETTING(block.beginsFromCurrentState = on);
}

void ViewAnimation::setAnimationDelegate(Object* delegate)
{
    QV_VIEW_ANIMATION_SETTING(block.run->delegate = delegate ? Ref<Object>(*delegate) : Ref<Object>());
}

// Called only if a delegate is set as well, which it receives as its first argument.
void ViewAnimation::setWillStart(std::function<void(Object&, const std::string&, void*)> call)
{
    QV_VIEW_ANIMATION_SETTING(block.run->willStart = std::move(call));
}

void ViewAnimation::setDidStop(std::function<void(Object&, const std::string&, bool, void*)> call)
{
    QV_VIEW_ANIMATION_SETTING(block.run->didStop = std::move(call));
}

#undef QV_VIEW_ANIMATION_SETTING

// Checked as changes are recorded: turning animations off does not cancel changes already noted in
// an open block.
void ViewAnimation::setAnimationsEnabled(bool enabled)
{
    ViewAnimationState::shared().enabled = enabled;
}

bool ViewAnimation::areAnimationsEnabled()
{
    return ViewAnimationState::shared().enabled;
}

void ViewAnimation::performWithoutAnimation(const Animations& animations)
{
    ViewAnimationState& state = ViewAnimationState::shared();
    ++state.disabled;
    // Lowers the count even when the closure throws. Being a count, it lets calls nest: leaving
    // the inner of two goes from 2 to 1, and changes are still not recorded.
    struct Restore {
        ViewAnimationState& state;
        ~Restore() { --state.disabled; }
    } restore { state };
    if (animations)
        animations();
}

bool ViewAnimation::isRecording()
{
    return !ViewAnimationState::shared().blocks.empty() && viewAnimationsAllowed();
}

// Call before the property changes, since the value read here becomes the animation's start. If a
// value goes from 1 to 0.5 and then to 0 in one block, the first call records 1, the second finds
// the entry, and the commit animates from 1 to 0.
void ViewAnimation::viewWillChange(View& view, const char* keyPath)
{
    if (!isRecording())
        return;
    ViewAnimationBlock& block = ViewAnimationState::shared().blocks.back();
    for (const ViewAnimationChange& change : block.changes) {
        if (change.view.get() == &view && std::string_view(change.keyPath) == keyPath)
            return; // the first value before the block is where it starts
    }
    Layer& layer = view.layer();
    // The presentation value is what the screen shows midway through a running animation, so
    // starting from it avoids a jump; the plain value is where that animation was heading.
    AnimationValue from
        = block.beginsFromCurrentState ? layer.presentationValueForKeyPath(keyPath) : layer.valueForKeyPath(keyPath);
    block.changes.push_back({ Ref<View>(view), keyPath, from });
}

// Blocks

void ViewAnimation::animateWithDuration_animations(double duration, const Animations& animations)
{
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, animations, nullptr);
}

void ViewAnimation::animateWithDuration_animations_completion(
    double duration, const Animations& animations, Completion completion)
{
    animateWithDuration_delay_options_animations_completion(duration, 0, 0, animations, std::move(completion));
}

void ViewAnimation::animateWithDuration_delay_options_animations_completion(
    double duration, double delay, uint32_t options, const Animations& animations, Completion completion)
{
    QV_ASSERT_MAIN_THREAD();
    openViewAnimationBlock(
        std::isfinite(duration) ? duration : 0, std::isfinite(delay) ? delay : 0, options, std::move(completion));
    // The block is closed even when the animations throw, so no begin stays open.
    struct Close {
        ~Close() { closeViewAnimationBlock(); }
    } close;
    if (animations)
        animations();
}

void ViewAnimation::transitionWithView_duration_options_animations_completion(
    View& view, double duration, uint32_t options, const Animations& animations, Completion completion)
{
    QV_ASSERT_MAIN_THREAD();
    Ref<View> protect { view };
    // Written as a negated comparison so that NaN is caught too. The changes are then made at once
    // and the completion still comes from the main loop.
    if (!(duration > 0) || !std::isfinite(duration) || !viewAnimationsAllowed()) {
        performWithoutAnimation(animations);
        auto run = makeRef<ViewAnimationRun>();
        run->completion = std::move(completion);
        finishViewAnimationRunLater(run, 0);
        return;
    }
    uint32_t transitionKind = options & (0xFu << 20);
    openViewAnimationBlock(duration, 0, options, std::move(completion));
    // Fetched while the block is still on the stack, because the transition must report to the
    // same run as the block's animations.
    Ref<ViewAnimationRun> run = ViewAnimationState::shared().blocks.back().run;
    if (transitionKind != ViewAnimationOptionTransitionNone) {
        // Turns and page curls are shown as a cross-dissolve: the compositor draws flat.
        auto transition = Transition::animation();
        transition->setType(TransitionType::Fade);
        transition->setDuration(duration);
        transition->setTimingFunction(timingFunctionForCurve(viewAnimationCurveFromOptions(options)));
        transition->setDelegate(run);
        // Counted before the block closes, so a commit that finds no animations sees 1 and leaves
        // ending the run to the transition.
        ++run->outstanding;
        view.layer().addAnimation_forKey(*transition, "transition");
    }
    struct Close {
        ~Close() { closeViewAnimationBlock(); }
    } close;
    // Without a transition the changes animate as in any block; under one they show
    // at once, hidden by the dissolve, unless the content is to animate too.
    if (transitionKind == ViewAnimationOptionTransitionNone || (options & ViewAnimationOptionAllowAnimatedContent))
        animations();
    else
        performWithoutAnimation(animations);
}

void ViewAnimation::transitionFromView_toView_duration_options_completion(
    View& fromView, View& toView, double duration, uint32_t options, Completion completion)
{
    // Taking a view out of its superview may drop its last reference, so both are held for the
    // whole call.
    Ref<View> from { fromView }, to { toView };
    View* container = fromView.superview();
    if (!container) {
        logViewAnimationProblem("transition from a view that is in no superview; the views are left as they are");
        auto run = makeRef<ViewAnimationRun>();
        run->completion = std::move(completion);
        finishViewAnimationRunLater(run, 0);
        return;
    }
    Ref<View> protectContainer { *container };
    // The container is what dissolves, since both views change inside it. The closure may capture
    // by reference because it is run before this call returns.
    transitionWithView_duration_options_animations_completion(
        *container, duration, options,
        [&] {
            if (options & ViewAnimationOptionShowHideTransitionViews) {
                to->setHidden(false);
                from->setHidden(true);
            } else {
                // A view already in the container keeps its place. The insertion comes before the
                // removal because it needs the old view as a sibling to position against.
                if (to->superview() != container)
                    container->insertSubview_aboveSubview(*to, *from);
                from->removeFromSuperview();
            }
        },
        std::move(completion));
}

bool ViewAnimation::isViewBlockedFromTouches(const View& view)
{
    for (const Ref<ViewAnimationRun>& run : touchBlockingViewAnimationRuns()) {
        for (const Weak<View>& animated : run->views) {
            // Matches only the view itself, so an animated ancestor does not count here. A view
            // that has since been destroyed locks to null and matches nothing.
            if (animated.lock().get() == &view)
                return true;
        }
    }
    return false;
}

bool ViewAnimation::areAnimationsRunningOnView(const View& view)
{
    // Asks for the existing layer, so that a mere query does not create one; a view without a
    // layer has nothing running.
    Layer* layer = view.existingLayer();
    return layer && layer->hasRunningAnimations();
}

// Open blocks are discarded without a commit, so changes recorded in them get no animations.
void ViewAnimation::reset()
{
    ViewAnimationState& state = ViewAnimationState::shared();
    state.blocks.clear();
    touchBlockingViewAnimationRuns().clear();
    state.disabled = 0;
    state.enabled = true;
}

} // namespace platform
