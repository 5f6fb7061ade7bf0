#pragma once

// The town's gifting screens (the friend list, the received gifts), the settings screen
// and the developer screens behind it, registered with the town's hosted-screen seam
// under their class names. `forceRelogon` resets the whole game and logs in anew (the
// developer language picker asks for it).

#include <functional>

namespace QVSocialScreens {

void registerScreens(std::function<void()> forceRelogon = nullptr);
// The view classes these screens' layouts name (the screens call it when they are made).
void registerLayoutClasses();

} // namespace QVSocialScreens
