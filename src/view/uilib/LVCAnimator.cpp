/*
 * Replaces one view controller's view with another's inside a parent view, by fade, push, reveal
 * or drop-in. The caller sets the participants and calls animate(), which moves to the main
 * thread, validates, may resize the entering view and runs the subclass's performAnimation. Fade,
 * push and reveal share addTransition, which swaps the views under a layer transition; drop-in
 * moves the entering view itself along keyframes. proxy() routes the platform's start and finish
 * events back here, and the target's callbacks then receive the dictionary cached by
 * animationInfo().
 */
#include "view/uilib/LVCAnimator.h"

#include "platform/foundation/LogGroups.h"
#include "view/uilib/LViewController.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layer.h"

#include <cmath>

using platform::Value;

LVCAnimator::LVCAnimator() = default;

LVCAnimator::LVCAnimator(Ref<platform::Object> target, LVCAnimatorSelector willStart, LVCAnimatorSelector start,
    LVCAnimatorSelector stop, Value userInfo)
    : m_target(std::move(target))
    , m_willStart(std::move(willStart))
    , m_start(std::move(start))
    , m_stop(std::move(stop))
    , m_userInfo(std::move(userInfo))
{
}

LVCAnimator::~LVCAnimator()
{
    // A stop lost by the platform is what the stack's fail-safe rescues: logged, not fatal.
    if (m_didStart != m_didStop)
        platform::log(platform::LogLevel::Error, LogGroup::UI,
            platform::stringWithFormat("LVCAnimator: didStart (%d) != didStop (%d)", int(m_didStart), int(m_didStop)));
}

// The setters below call this first, so the participants, callbacks and user info are not to be
// changed while the attributes are locked.
void LVCAnimator::assertUnlocked() const
{
    QV_ASSERT(!m_lockAttributes, "LVCAnimator: Attributes are locked");
}

void LVCAnimator::setTo(LViewController* to)
{
    assertUnlocked();
    m_to = Ref<LViewController>(to);
    // The cached dictionary holds the controllers and the parent view, so a change to one of them
    // must make animationInfo() build it again.
    invalidateUserInfo();
}

void LVCAnimator::setFrom(LViewController* from)
{
    assertUnlocked();
    m_from = Ref<LViewController>(from);
    invalidateUserInfo();
}

void LVCAnimator::setParentView(platform::View* view)
{
    assertUnlocked();
    m_parentView = Ref<platform::View>(view);
    invalidateUserInfo();
}

void LVCAnimator::setTarget(platform::Object* target)
{
    assertUnlocked();
    m_target = Ref<platform::Object>(target);
    // The selectors belonged to the previous target and are cleared with it. Set the target first
    // and the selectors after, or they are lost.
    m_willStart = {};
    m_start = {};
    m_stop = {};
}

void LVCAnimator::setWillStartSelector(LVCAnimatorSelector selector)
{
    assertUnlocked();
    m_willStart = std::move(selector);
}

void LVCAnimator::setStartSelector(LVCAnimatorSelector selector)
{
    assertUnlocked();
    m_start = std::move(selector);
}

void LVCAnimator::setStopSelector(LVCAnimatorSelector selector)
{
    assertUnlocked();
    m_stop = std::move(selector);
}

void LVCAnimator::setUserInfo(Value info)
{
    assertUnlocked();
    m_userInfo = std::move(info);
    invalidateUserInfo();
}

void LVCAnimator::buildUserInfo()
{
    // A fresh dictionary leaves the caller's m_userInfo untouched. Its entries are copied first,
    // so the animator's own values win when a key is the same; a missing controller or view simply
    // has no key.
    Value info = Value::dictionary();
    for (const Value::Entry& entry : m_userInfo.dictionaryEntries())
        info.set(entry.key, entry.value);
    if (m_to)
        info.set(kLVCAnimatorUserInfoToKey, Value(Ref<platform::Object>(m_to)));
    if (m_from)
        info.set(kLVCAnimatorUserInfoFromKey, Value(Ref<platform::Object>(m_from)));
    if (m_parentView)
        info.set(kLVCAnimatorUserInfoInViewKey, Value(Ref<platform::Object>(m_parentView)));
    info.set(kLVCAnimatorUserInfoTransitionId, Value(m_transitionId));
    m_animationInfo = std::move(info);
}

const Value& LVCAnimator::animationInfo()
{
    // Built on first use and kept, so callbacks share one dictionary until a setter invalidates
    // it.
    if (m_animationInfo.isNull())
        buildUserInfo();
    return m_animationInfo;
}

void LVCAnimator::animate()
{
    // The view system is the main thread's: from another thread the transition runs there
    // and the caller waits for it (a refusal reaches the caller as its exception).
    if (platform::isMainThread()) {
        animateMainThread();
        return;
    }
    // The captured reference keeps the animator alive until the main thread has run the block.
    Ref<LVCAnimator> protect(this);
    platform::RunLoop::performOnMainThread([protect] { protect->animateMainThread(); }, true);
}

void LVCAnimator::animateMainThread()
{
    // Must come before the resize, which reads m_parentView. The performAnimation methods validate
    // again, which covers a direct call to them.
    validateAnimation();
    if (m_resizesViews && m_to)
        m_to->view()->setFrame(m_parentView->bounds());
    performAnimation();
}

// Throws before any view has been touched, so a refused transition leaves the hierarchy as it was.
// Selectors are checked only when there is a target, and an empty selector passes, since the
// notify methods skip it.
void LVCAnimator::validateAnimation()
{
    if (!m_parentView)
        throw LVCAnimatorException("LVCAnimatorNoParentViewException", "No view in which to perform transition");
    if (m_target) {
        if (m_start && !m_start.respondsTo(*m_target))
            throw LVCAnimatorException("LVCAnimatorInvalidDelegateException",
                platform::stringWithFormat("Invalid start selector %s", m_start.name));
        if (m_willStart && !m_willStart.respondsTo(*m_target))
            throw LVCAnimatorException("LVCAnimatorInvalidDelegateException",
                platform::stringWithFormat("Invalid will start selector %s", m_willStart.name));
        if (m_stop && !m_stop.respondsTo(*m_target))
            throw LVCAnimatorException("LVCAnimatorInvalidDelegateException",
                platform::stringWithFormat("Invalid stop selector %s", m_stop.name));
    }
    if (m_exceptionOnInconsistency && m_from) {
        // viewIfLoaded avoids creating a view just to test it. A leaving controller whose view is
        // not loaded, or sits in some other view, is refused when this check is on.
        platform::View* leaving = m_from->viewIfLoaded();
        if (!leaving || leaving->superview() != m_parentView.get())
            throw LVCAnimatorException(
                "LVCAnimatorInternalConsistencyException", "Exiting view controller not child of parent view");
    }
}

void LVCAnimator::notifyAnimationWillStart()
{
    if (m_target && m_willStart)
        m_willStart.call(*m_target, animationInfo());
}

void LVCAnimator::notifyAnimationStarted()
{
    // Recorded even without a target or selector, because the destructor compares the two flags.
    m_didStart = true;
    if (m_target && m_start)
        m_start.call(*m_target, animationInfo());
}

void LVCAnimator::notifyAnimationStopped()
{
    m_didStop = true;
    if (m_target && m_stop) {
        // The callback may change this animator's target or user info, so locals hold the receiver
        // and the dictionary for the length of the call.
        Ref<platform::Object> target = m_target;
        Value info = animationInfo();
        m_stop.call(*target, info);
    }
}

void LVCAnimator::animationStarted_userInfo(platform::Animation&, const LAnimationUserInfo&)
{
    notifyAnimationStarted();
}

void LVCAnimator::animationFinished_finished_userInfo(platform::Animation&, bool, const LAnimationUserInfo&)
{
    notifyAnimationStopped();
}

Ref<platform::AnimationDelegate> LVCAnimator::proxy()
{
    return delegateWithTarget_startSelector_stopSelector_userInfo(Ref<platform::Object>(*this),
        LStartSelector::of(&LVCAnimator::animationStarted_userInfo),
        LStopSelector::of(&LVCAnimator::animationFinished_finished_userInfo), {});
}

// Adds the transition to the parent's layer and swaps the subviews in the same transaction, so
// that the change of content is what gets animated. With removeFirst the leaving view goes before
// the entering one is added; otherwise both are in the parent for a moment and the leaving one
// goes last. Either controller may be absent, and its half of the swap is then skipped.
void LVCAnimator::addTransition(
    platform::TransitionType type, platform::TransitionSubtype subtype, const std::string& key, bool removeFirst)
{
    auto transition = platform::Transition::animation();
    transition->setType(type);
    transition->setSubtype(subtype);
    // Zero means no duration was chosen, and the transition keeps the platform's default.
    if (m_duration > 0)
        transition->setDuration(m_duration);
    transition->setTimingFunction(
        platform::TimingFunction::functionWithName(platform::TimingFunction::Name::EaseInEaseOut));
    transition->setDelegate(proxy());
    // A leaving view that was not loaded needs no removal, so it is not loaded here.
    platform::View* leaving = m_from ? m_from->viewIfLoaded() : nullptr;
    platform::Transaction::begin();
    m_parentView->layer().addAnimation_forKey(*transition, key);
    if (removeFirst && leaving)
        leaving->removeFromSuperview();
    if (m_to)
        m_parentView->addSubview(*m_to->view());
    if (!removeFirst && leaving)
        leaving->removeFromSuperview();
    platform::Transaction::commit();
}

namespace {

platform::TransitionSubtype subtypeForDirection(LVCTransitionDirection direction)
{
    switch (direction) {
    case kLVCTransitionFromLeft:
        return platform::TransitionSubtype::FromLeft;
    case kLVCTransitionFromTop:
        return platform::TransitionSubtype::FromTop;
    case kLVCTransitionFromBottom:
        return platform::TransitionSubtype::FromBottom;
    // Any direction other than the three above comes from the right.
    default:
        return platform::TransitionSubtype::FromRight;
    }
}

} // namespace

void LVCFadeAnimator::performAnimation()
{
    validateAnimation();
    // A fade has no direction; the subtype only fills the parameter.
    addTransition(platform::TransitionType::Fade, platform::TransitionSubtype::FromRight, "LVCFadeAnimation", true);
}

void LVCPushAnimator::performAnimation()
{
    validateAnimation();
    platform::TransitionSubtype subtype = subtypeForDirection(m_direction);
    // The subtype is part of the key, so pushes from different sides have different keys.
    std::string key = platform::stringWithFormat("%s-%s-%s", "LVCPushAnimation",
        platform::transitionTypeName(platform::TransitionType::Push), platform::transitionSubtypeName(subtype));
    addTransition(platform::TransitionType::Push, subtype, key, true);
}

void LVCRevealAnimator::performAnimation()
{
    validateAnimation();
    // Passing false keeps the leaving view in the parent until the entering one has been added.
    addTransition(platform::TransitionType::Reveal, subtypeForDirection(m_direction), "LVCRevealAnimation", false);
}

// Finds the turning points of a bounce by sampling |exp(-0.8944272t) * cos(2.236068t)| 60 times a
// second. A height of 1 is one parentHeight above rest and 0 is rest itself. With rest 240 and
// parentHeight 480 the result is about -240, 240, 92.3, 240, 198, 240: peaks of 1, 0.3077 and
// 0.0876, each followed by a landing.
std::vector<float> LVCDropInAnimator::dropPositions(float rest, float parentHeight)
{
    std::vector<float> values;
    float previous = 0;
    bool falling = false;
    for (int n = 0;; ++n) {
        float t = float(n) / 60.0f;
        float v = std::fabs(std::exp(-0.8944272f * t) * std::cos(2.236068f * t));
        platform::log(
            platform::LogLevel::Debug, LogGroup::UI, platform::stringWithFormat(" y - oldy : %f - %f", v, previous));
        // The first lower sample shows that the previous one was the peak, so the previous height
        // is stored. The falling flag limits this to once per fall.
        if (previous > v && !falling) {
            platform::log(platform::LogLevel::Debug, LogGroup::UI, "Adding oldy");
            values.push_back(rest - parentHeight * previous);
            falling = true;
        } else if (previous < v && falling) {
            platform::log(platform::LogLevel::Debug, LogGroup::UI, "Adding yPosition");
            // The curve rises again, so it has just touched zero; rest is stored exactly, not the
            // small sampled height.
            values.push_back(rest);
            falling = false;
        }
        // The exponential factor shrinks towards zero, so the loop ends. With these constants it
        // stops at n = 210, where the height is about 0.0012 and the third fall has not yet been
        // closed; the push after the loop supplies that landing.
        if (v <= 0.002f)
            break;
        previous = v;
    }
    values.push_back(rest);
    return values;
}

void LVCDropInAnimator::performAnimation()
{
    validateAnimation();
    platform::View* parent = parentView();
    platform::View* entering = to() ? to()->view() : nullptr;
    if (!entering)
        return;
    platform::Rect parentBounds = parent->layer().bounds();
    float height = parentBounds.size.height;
    // The y of the parent's anchor point in its own bounds: origin 0, anchor 0.5 and height 480
    // give 240.
    float rest = parentBounds.origin.y + parent->layer().anchorPoint().y * height;
    platform::Transaction::begin();
    // The entering view is put one parent height above rest before it is added. Without disabled
    // actions that move could itself be animated.
    platform::Transaction::setDisableActions(true);
    platform::Point position = entering->layer().position();
    entering->layer().setPosition({ position.x, rest - height });
    parent->addSubview(*entering);
    platform::Transaction::commit();

    std::vector<float> positions = dropPositions(rest, height);
    std::string listed;
    for (float y : positions)
        listed += platform::stringWithFormat(listed.empty() ? "%g" : ", %g", y);
    platform::log(platform::LogLevel::Debug, LogGroup::UI, "Positions : (" + listed + ")");
    auto drop = platform::KeyframeAnimation::animationWithKeyPath("position.y");
    std::vector<platform::AnimationValue> values(positions.begin(), positions.end());
    drop->setValues(std::move(values));
    if (duration() > 0)
        drop->setDuration(duration());
    // The layer's own position is still above the parent. Keeping the finished animation in place
    // holds the view at rest until the finish handler stores the shown position; otherwise it
    // would jump back up.
    drop->setRemovedOnCompletion(false);
    drop->setFillMode(platform::FillMode::Forwards);
    drop->setDelegate(proxy());
    entering->layer().addAnimation_forKey(*drop, "LVCDropAnimation");
}

void LVCDropInAnimator::animationFinished_finished_userInfo(
    platform::Animation& animation, bool finished, const LAnimationUserInfo& info)
{
    (void)animation;
    (void)finished;
    (void)info;
    // The view settles where the fall left it, without animating the move.
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
    if (platform::View* entering = to() ? to()->viewIfLoaded() : nullptr) {
        // The shown position must be read and stored before the animations are removed, because
        // removing them makes the layer fall back to its stored position.
        platform::Point shown = entering->layer().presentationState().position;
        entering->layer().setPosition(shown);
        entering->layer().removeAllAnimations();
    }
    // The leaving view stays in place during the fall and is removed only now.
    if (platform::View* leaving = from() ? from()->viewIfLoaded() : nullptr)
        leaving->removeFromSuperview();
    platform::Transaction::commit();
    // Sent after the commit, so the target's stop callback finds the views already settled.
    notifyAnimationStopped();
}

// The animator factories of LViewController.

Ref<LVCRevealAnimator> LViewController::revealAnimator()
{
    return revealAnimatorWithDirection_duration(0, 0);
}
Ref<LVCRevealAnimator> LViewController::revealAnimatorWithDirection(int32_t direction)
{
    return revealAnimatorWithDirection_duration(direction, 0);
}
// The shorter forms end here with 0 for what they leave out; a duration of 0 keeps the platform's
// default. The animator returned has no parent view yet, and animate() throws until one is set.
Ref<LVCRevealAnimator> LViewController::revealAnimatorWithDirection_duration(int32_t direction, float seconds)
{
    auto animator = makeRef<LVCRevealAnimator>();
    animator->setRevealDirection(direction);
    animator->setDuration(seconds);
    return animator;
}
Ref<LVCPushAnimator> LViewController::pushAnimator()
{
    return pushAnimatorWithDirection_duration(0, 0);
}
Ref<LVCPushAnimator> LViewController::pushAnimatorWithDirection(int32_t direction)
{
    return pushAnimatorWithDirection_duration(direction, 0);
}
// Same defaults as the reveal factories, and the direction goes through the same mapping to a
// side.
Ref<LVCPushAnimator> LViewController::pushAnimatorWithDirection_duration(int32_t direction, float seconds)
{
    auto animator = makeRef<LVCPushAnimator>();
    animator->setPushDirection(direction);
    animator->setDuration(seconds);
    return animator;
}
Ref<LVCFadeAnimator> LViewController::fadeAnimator()
{
    return fadeAnimatorWithDuration(0);
}
// Takes no direction, as a fade does not use one.
Ref<LVCFadeAnimator> LViewController::fadeAnimatorWithDuration(float seconds)
{
    auto animator = makeRef<LVCFadeAnimator>();
    animator->setDuration(seconds);
    return animator;
}
Ref<LVCDropInAnimator> LViewController::dropInAnimator()
{
    return dropInAnimatorWithDuration(0);
}
Ref<LVCDropInAnimator> LViewController::dropInAnimatorWithDuration(float seconds)
{
    auto animator = makeRef<LVCDropInAnimator>();
    // Sets the time of the whole fall with its bounces; the number of bounces does not depend on
    // it.
    animator->setDuration(seconds);
    return animator;
}
