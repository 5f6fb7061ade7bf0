#pragma once

// What a check-in keeps of a real (or fake) place: the place records of the place
// search implement it. A fake place has a negative id.

#include "game/model/definitions/LGameDefinitionProtocol.h"

#include <cstdint>
#include <string>

class QVPlaceProtocol {
public:
    virtual int64_t poiID() const = 0;
    virtual std::string name() const = 0;
    virtual double latitude() const = 0;
    virtual double longitude() const = 0;
    // The game category the place is shown as; none when it has none.
    virtual Ref<LGameDefinitionProtocol> categoryDef() const = 0;

protected:
    ~QVPlaceProtocol() = default;
};
