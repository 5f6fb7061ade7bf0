#pragma once

// What the place search helper needs of the screens above it: the last location picked
// by hand (kept in the user defaults), the city picker and the application's activity
// indicator. Filled by the application shell (registered with platform::Services); until
// then nothing is stored and the picker is a log line.

#include "base/core/QVGameUtilities.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Object.h"

#include <optional>

class QVCityPickerVCDelegate;

class QVLocalSearchServices : public platform::Object {
public:
    // The last location picked by hand, when one was stored.
    virtual std::optional<QVLocationCoordinate2D> lastManualLocation() { return std::nullopt; }
    virtual void setManualLocation(QVLocationCoordinate2D) { }
    // Pushes the city picker on the parent screen's menu stack; the picker tells the
    // delegate which city was chosen.
    virtual void showCityPicker(platform::Object* /*parentVC*/, QVCityPickerVCDelegate& /*delegate*/)
    {
        platform::log(platform::LogLevel::Info, LogGroup::Places, "city picker: not available");
    }
    virtual void hideActivityIndicator() { }
};
