#pragma once

// The check-in, location and message screens the town hosts: the check-in screen, the
// direct-message popup and the welcome-back reward popup, registered under the names the
// town's states ask for; and the city picker the place search helper shows.

#include "platform/foundation/Object.h"

class QVCityPickerVCDelegate;

namespace QVCheckinScreens {

void registerScreens();
// A new city picker pushed over `parentVC` (a controller); the picker keeps the delegate.
void showCityPicker(platform::Object* parentVC, QVCityPickerVCDelegate& delegate);

} // namespace QVCheckinScreens
