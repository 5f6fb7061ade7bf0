#pragma once

// Small helpers the train and pet book screens share: colours given on a 0 to 255 scale
// and the interface sounds they play.

#include "base/core/LAudioSystem.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "platform/foundation/Services.h"
#include "platform/graphics/Color.h"
#include "screens/town/QVScreenTutorialHooks.h"

namespace QVTravelScreens {

inline constexpr QVUISound kButtonClickSound = 2;
inline constexpr QVUISound kCheersSound = 7;
inline constexpr QVUISound kSteamTrainSound = 19;

inline platform::Color rgb(int red, int green, int blue, int alpha = 255)
{
    return platform::Color { red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f };
}

inline void playUISound(QVUISound sound)
{
    if (Ref<LAudioSystem> audio = LAudioSystem::sharedSystem())
        audio->playUISound(sound);
}

inline QVTravelTutorialHooks& hooks()
{
    return *platform::Services::get<QVTravelTutorialHooks>();
}

inline Ref<QVStoreCategoryDef> categoryOf(const LDefinitionProxy<QVStoreCategoryDef>& proxy)
{
    return proxy.hasValidGameDefinition() ? proxy.get() : nullptr;
}

} // namespace QVTravelScreens
