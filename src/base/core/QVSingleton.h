#pragma once

// The base of objects that live for the whole run (the place manager, the push
// notification service, the debug settings, the interface animation cache). Dropping
// references never frees one: it holds one reference of its own that nobody releases,
// and every singleton made stays listed, so it is reachable until the process ends.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <limits>

class QVSingleton : public platform::Object {
public:
    // Copying gives the same object.
    Ref<QVSingleton> copy() { return Ref<QVSingleton>(*this); }
    // Reference counting does not apply: the largest unsigned 32-bit value.
    uint32_t retainCount() const { return std::numeric_limits<uint32_t>::max(); }

protected:
    QVSingleton();
    ~QVSingleton() override = default;
    void destroy() const override;
};
