/*
 * Polls the town object on each tick and asks the base player for another frame animation when the
 * object's orientation or behaviour differs from the pair played last.
 */
#include "screens/town/ai/QVBehaviorAnimationPlayer.h"

#include "platform/foundation/Format.h"
#include "screens/town/objects/QVIsoObject.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCSequence.h"

QVBehaviorAnimationPlayer::QVBehaviorAnimationPlayer() = default;
QVBehaviorAnimationPlayer::~QVBehaviorAnimationPlayer() = default;

Ref<QVBehaviorAnimationPlayer> QVBehaviorAnimationPlayer::initWithIsoObject(QVIsoObject& object)
{
    auto player = makeRef<QVBehaviorAnimationPlayer>();
    // A plain pointer: it does not keep the object alive.
    player->m_object = &object;
    player->initWithTarget(Ref<CCNode>(object.node()));
    return player;
}

std::string QVBehaviorAnimationPlayer::animationName(
    const std::string& objectName, const std::string& behavior, int32_t orientation)
{
    // One bit of the orientation picks the suffix, so several orientations share an animation.
    return platform::stringWithFormat(
        "%s_%s_%s", objectName.c_str(), behavior.c_str(), (orientation & kQVOrientationAwayBit) ? "b" : "f");
}

void QVBehaviorAnimationPlayer::update(float seconds)
{
    LGAnimationPlayer::update(seconds);
    if (!m_object)
        return;
    const auto orientation = uint32_t(m_object->orientation());
    const std::string& behavior = m_object->behavior();
    // m_started lets the first tick play even when the object's values equal the fields' defaults,
    // 0 and an empty string.
    if (m_started && orientation == m_lastOrient && behavior == m_lastBehavior)
        return;
    m_started = true;
    m_lastOrient = orientation;
    m_lastBehavior = behavior;
    playAnimation(animationName(m_object->objectName(), behavior, int32_t(orientation)));
}
