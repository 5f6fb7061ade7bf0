#pragma once

// Shows a town object's behaviour with frame animations: "<object name>_<behaviour>_f"
// facing the viewer, "_b" facing away. An animation starts only when the behaviour or
// the facing changes.

#include "view/world/anim/LGAnimationPlayer.h"

#include <string>

class QVIsoObject;

class QVBehaviorAnimationPlayer : public LGAnimationPlayer {
public:
    static Ref<QVBehaviorAnimationPlayer> initWithIsoObject(QVIsoObject& object);
    QVBehaviorAnimationPlayer();
    ~QVBehaviorAnimationPlayer() override;

    void update(float seconds) override;

    static std::string animationName(const std::string& objectName, const std::string& behavior, int32_t orientation);

private:
    QVIsoObject* m_object = nullptr;
    std::string m_lastBehavior;
    uint32_t m_lastOrient = 0;
    bool m_started = false;
};
