/*
 * Runs a frame's animations from a context and plays flip-book images on a timer.
 * animateWithContext clears the layer, turns the context's special values into real percentages,
 * sets the layer to the start state and adds one animation group under the context's key. The
 * group's delegate carries a reference to the context, so animFinished_finished_userInfo can find
 * it again, fix the end state and tell the delegate and stop target. The context is shared between
 * both ends and is changed by both. LAnimatedImageFrame is separate: its timer moves an index
 * through the images, and it must be started explicitly.
 */
#include "view/uilib/LFrameAnimation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layer.h"
#include "view/uilib/LCAAnimationProxy.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace platform;

namespace {

// Atomic, so contexts made on different threads still get different keys.
std::atomic<uint64_t> s_contextCounter { 0 };

std::string nextKey()
{
    return std::to_string(s_contextCounter.fetch_add(1));
}

int32_t layerScalePercent(Layer& layer)
{
    // Converts to a whole percentage, cutting toward zero: a scale of 0.5 gives 50.
    return int32_t(std::trunc(layer.valueForKeyPath("transform.scale.x").floatValue() * 100));
}

int32_t layerAlphaPercent(Layer& layer)
{
    return int32_t(std::trunc(layer.opacity() * 100));
}

Ref<BasicAnimation> basic(const char* keyPath, AnimationValue from, AnimationValue to)
{
    auto animation = BasicAnimation::animationWithKeyPath(keyPath);
    animation->setFromValue(from);
    animation->setToValue(to);
    return animation;
}

Ref<KeyframeAnimation> keyframes(const char* keyPath, std::vector<AnimationValue> values, std::vector<float> times)
{
    auto animation = KeyframeAnimation::animationWithKeyPath(keyPath);
    animation->setValues(std::move(values));
    animation->setKeyTimes(std::move(times));
    return animation;
}

} // namespace

LFrameAnimationContext::LFrameAnimationContext()
    : uniqueKey(nextKey())
{
}

Ref<LFrameAnimationContext> LFrameAnimationContext::copy() const
{
    // The fresh context brings its own key, so the copy and the original can be added and removed
    // independently. The stop target, user info and delegate are shared references, and the phase
    // reached so far is carried over.
    auto c = context();
    c->type = type;
    c->delay = delay;
    c->duration = duration;
    c->sourceScale = sourceScale;
    c->destScale = destScale;
    c->sourceAlpha = sourceAlpha;
    c->destAlpha = destAlpha;
    c->sourceTranslation = sourceTranslation;
    c->destTranslation = destTranslation;
    c->stopTarget = stopTarget;
    c->stopAction = stopAction;
    c->stopUserInfo = stopUserInfo;
    c->phase = phase;
    c->animationDelegate = animationDelegate;
    return c;
}

void LFrame::stopAllAnimations()
{
    layer().removeAllAnimations();
}

// The resolved values are written back into c, so a context that is run again no longer holds its
// −1 or −2. Copy it beforehand if those should be worked out anew. c must be reference-counted,
// because the delegate's info takes a Ref to it.
void LFrame::animateWithContext(LFrameAnimationContext& c)
{
    Layer& layer = this->layer();
    auto group = AnimationGroup::animation();
    layer.removeAllAnimations();
    // Media time plus the delay: until then the layer shows its own values, which is why the cases
    // below set it to the start state.
    group->setBeginTime(currentMediaTime() + double(c.delay));

    const int32_t S = baseScale, F = baseAlpha;
    const Point T = baseTranslation;
    // Starting from rest makes the destination relative to rest. With a base scale of 80, a
    // destScale of 50 becomes 50 * 80 / 100 = 40, and the destination translation is multiplied by
    // the base translation, axis by axis.
    if (c.sourceScale == -1) {
        c.sourceScale = S;
        c.destScale = int32_t(std::trunc(float(c.destScale) * float(S) / 100));
        c.sourceTranslation = T;
        c.destTranslation = { c.destTranslation.x * T.x, c.destTranslation.y * T.y };
    } else if (c.sourceScale == -2) {
        c.sourceScale = layerScalePercent(layer);
    }
    // The mirror case: ending at rest makes the source relative. A sourceScale of 50 with a base
    // scale of 80 becomes 40.
    if (c.destScale == -1) {
        c.destScale = S;
        c.sourceScale = int32_t(std::trunc(float(c.sourceScale) * float(S) / 100));
        c.destTranslation = T;
        c.sourceTranslation = { c.sourceTranslation.x * T.x, c.sourceTranslation.y * T.y };
    } else if (c.destScale == -2) {
        c.destScale = layerScalePercent(layer);
    }
    // Alpha follows the same scheme against baseAlpha, without touching the translations.
    if (c.sourceAlpha == -1) {
        c.sourceAlpha = F;
        c.destAlpha = int32_t(std::trunc(float(c.destAlpha) * float(F) / 100));
    } else if (c.sourceAlpha == -2) {
        c.sourceAlpha = layerAlphaPercent(layer);
    }
    if (c.destAlpha == -1) {
        c.destAlpha = F;
        c.sourceAlpha = int32_t(std::trunc(float(c.sourceAlpha) * float(F) / 100));
    } else if (c.destAlpha == -2) {
        c.destAlpha = layerAlphaPercent(layer);
    }
    const float s0 = float(c.sourceScale) / 100, s1 = float(c.destScale) / 100;
    const float a0 = float(c.sourceAlpha) / 100, a1 = float(c.destAlpha) / 100;

    // Leaves before Transaction::begin, so no transaction stays open.
    if (c.type < 1 || c.type > 5)
        return; // nothing to animate; the removal above already ended the running one

    Transaction::begin();
    std::vector<Ref<Animation>> animations;
    // Kinds other than 4 keep the handler even when start and end are equal: the empty group still
    // runs its duration and then reports the end.
    bool withHandler = true;
    switch (c.type) {
    case 1:
    case 5: {
        group->setDuration(c.duration);
        group->setTimingFunction(c.type == 1 ? TimingFunction::easeOut() : TimingFunction::linear());
        // This replaces the whole transform, so it has to come before the scale is set below, or
        // the start scale would be lost.
        if (c.sourceTranslation != c.destTranslation) {
            AffineTransform from = AffineTransform::translation(c.sourceTranslation.x, c.sourceTranslation.y);
            layer.setTransform(from);
            animations.push_back(
                basic("transform", from, AffineTransform::translation(c.destTranslation.x, c.destTranslation.y)));
        }
        if (s0 != s1) {
            layer.setValue_forKeyPath(s0, "transform.scale");
            animations.push_back(basic("transform.scale", s0, s1));
        }
        if (a0 != a1) {
            layer.setOpacity(a0);
            animations.push_back(basic("opacity", a0, a1));
        }
        break;
    }
    case 2:
    case 3: {
        group->setDuration(c.duration);
        group->setTimingFunction(TimingFunction::linear());
        if (c.type == 2) {
            // The middle value overshoots the larger end by bounceScale percent: from 50 to 100
            // with a bounce of 30 the scale runs 0.5, 1.3, 1.
            animations.push_back(keyframes(
                "transform.scale", { s0, std::max(s0, s1) + float(c.bounceScale) / 100, s1 }, { 0, 0.5f, 1 }));
            layer.setValue_forKeyPath(s0, "transform.scale");
        } else {
            // The sideways swing and the three small hops share the times 0.33 and 0.66, so each
            // hop goes with one stretch of the swing. Both tracks start and end at 0, which leaves
            // the frame where it was.
            animations.push_back(
                keyframes("transform.translation.x", { 0.0f, 3.5f, -3.5f, 0.0f }, { 0, 0.33f, 0.66f, 1 }));
            animations.push_back(keyframes("transform.translation.y",
                { 0.0f, -4.5f, -5.0f, -4.5f, 0.0f, -4.5f, -5.0f, -4.5f, 0.0f, -4.5f, -5.0f, -4.5f, 0.0f },
                { 0, 0.08f, 0.17f, 0.25f, 0.33f, 0.42f, 0.5f, 0.58f, 0.66f, 0.74f, 0.83f, 0.91f, 1 }));
        }
        if (a0 != a1) {
            animations.push_back(basic("opacity", a0, a1));
            layer.setOpacity(a0);
        }
        break;
    }
    case 4: {
        // The duration covers one outer stage, with a fixed second of hold between the two. For d
        // = 0.5 the run lasts 2 seconds and the key times are 0, 0.25, 0.75 and 1.
        float d = c.duration;
        std::vector<float> times { 0, d / (2 * d + 1), (d + 1) / (2 * d + 1), 1 };
        std::vector<TimingFunction> timing { TimingFunction::easeIn(), TimingFunction::linear(),
            TimingFunction::easeIn() };
        if (s0 != s1) {
            // The inner transaction turns implicit actions off, so the jump to the start scale is
            // not animated by itself.
            Transaction::begin();
            Transaction::setDisableActions(true);
            layer.setTransform(AffineTransform::scale(0.5f, 0.5f));
            Transaction::commit();
            // During the hold the scale drifts 0.1 toward the end value: from 1 to 0.5 the values
            // are 0.5, 1, 0.9, 0.5.
            auto scale = keyframes("transform.scale", { 0.5f, s0, s0 > s1 ? s0 - 0.1f : s0 + 0.1f, s1 }, times);
            scale->setTimingFunctions(timing);
            animations.push_back(scale);
        }
        if (a0 != a1) {
            Transaction::begin();
            Transaction::setDisableActions(true);
            layer.setOpacity(a0);
            Transaction::commit();
            auto fade = keyframes("opacity", { a0, a1, a1, a0 }, times);
            fade->setTimingFunctions(timing);
            animations.push_back(fade);
        }
        group->setDuration(2 * d + 1);
        // With neither scale nor alpha changing, this kind reports no end: no delegate is set on
        // the group.
        withHandler = !animations.empty();
        break;
    }
    default:
        break;
    }
    if (withHandler) {
        LAnimationUserInfo info { { "animContext", Ref<Object>(&c) } };
        group->setDelegate(delegateWithTarget_startSelector_stopSelector_userInfo(
            Ref<Object>(this), {}, LStopSelector::of(&LFrame::animFinished_finished_userInfo), std::move(info)));
    }
    group->setAnimations(std::move(animations));
    // The finished group stays on the layer and holds its last values until
    // animFinished_finished_userInfo removes it by key.
    group->setFillMode(FillMode::Forwards);
    group->setRemovedOnCompletion(false);
    layer.addAnimation_forKey(*group, c.uniqueKey);
    Transaction::commit();
}

void LFrame::animFinished_finished_userInfo(Animation&, bool finished, const LAnimationUserInfo& info)
{
    Layer& layer = this->layer();
    // Must be read before the animation is removed, because afterwards the layer falls back to its
    // own values, which are those of the start.
    LayerState presentation = layer.presentationState();
    auto found = info.find("animContext");
    auto* c = found == info.end() ? nullptr : dynamic_cast<LFrameAnimationContext*>(found->second.get());
    if (!c)
        return;
    // Keeps the context alive to the end of the method, even if removing the animation drops other
    // references to it.
    Ref<LFrameAnimationContext> keep(c);
    layer.removeAnimationForKey(c->uniqueKey);
    // A run that scales to 100 from another scale ends on the identity transform, finished or not.
    // This overrides the copied presentation transform, translation included.
    bool toRest = c->destScale == 100 && c->sourceScale != 100;
    Transaction::begin();
    Transaction::setDisableActions(true);
    if (finished) {
        // The delegate sees the phase that just ended: 0 for a new context, then 1 if the same
        // context finishes again.
        if (c->animationDelegate)
            c->animationDelegate->animationPhaseDidStop_atPhase_withUserInfo(*this, c->phase, c->stopUserInfo);
        c->phase += 1;
        layer.setTransform(presentation.transform);
        layer.setOpacity(presentation.opacity);
    }
    if (toRest)
        layer.setTransform(AffineTransform {});
    Transaction::commit();
    // Called last and for interrupted runs too, with the flag telling which. The transaction is
    // committed by then, so an animation started by the target does not fall under its disabled
    // actions.
    if (c->stopTarget && c->stopAction)
        c->stopAction.call(*c->stopTarget, c->stopUserInfo, finished);
}

// ---- flip-book frame

QV_DEFINE_CLASS(LAnimatedImageFrame, LFrame, builder)
{
    (void)builder;
}

LAnimatedImageFrame::LAnimatedImageFrame() = default;

LAnimatedImageFrame::LAnimatedImageFrame(const Rect& frame)
    : LFrame(frame)
{
}

LAnimatedImageFrame::LAnimatedImageFrame(const Rect& frame, std::vector<Ref<Image>> images, double period)
    : LFrame(frame)
    , animationImages(std::move(images))
    , period(period)
{
}

LAnimatedImageFrame::~LAnimatedImageFrame()
{
    // The timer calls a method of this object, so it is cancelled before the object goes.
    if (m_timer)
        m_timer->invalidate();
}

void LAnimatedImageFrame::startAnimating()
{
    if (animationImages.size() < 2) {
        if (!animationImages.empty())
            setImage(animationImages.front());
        setNeedsDisplay();
        return;
    }
    // The period is the time for one full round: 10 images in 1 second change every 0.1 s. The
    // step is never shorter than 1/60 s, so 120 images with a period of 1 take 2 seconds.
    double interval = std::max(period / double(animationImages.size()), 1.0 / 60);
    m_timer = RunLoop::current().scheduleRepeating(interval, *this, &LAnimatedImageFrame::animationTimerFired);
}

void LAnimatedImageFrame::stopAnimating()
{
    // m_index is kept, so a later start goes on with the next image rather than the first.
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

void LAnimatedImageFrame::animationTimerFired()
{
    if (animationImages.empty())
        return;
    // The image list is public and may have shrunk since the last tick.
    if (m_index >= animationImages.size())
        m_index = 0;
    // m_index names the image to show next, so the first tick, one interval after the start, shows
    // image 0.
    setImage(animationImages[m_index]);
    m_index = (m_index + 1) % animationImages.size();
    setNeedsDisplay();
}
