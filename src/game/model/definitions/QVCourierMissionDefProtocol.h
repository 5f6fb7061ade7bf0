#pragma once

// What a vacation dream needs of the courier mission it sends its pet on. The
// mission definitions belong to the trains; their class answers this, so the dream
// reads the mission's destination and backdrop without knowing the trains.

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

#include <string>

class QVCourierMissionDefProtocol {
public:
    virtual ~QVCourierMissionDefProtocol() = default;
    // The localized destination name.
    virtual std::string destinationName() const = 0;
    // The picture of the destination in the pet book (none when the asset is missing).
    virtual Ref<platform::Image> petBookBackdropImage() const = 0;
};
