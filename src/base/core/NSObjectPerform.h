#pragma once

// Performing a two-argument operation of an object on the main thread.
//
//   NSObject::performSelectorOnMainThread_withObject_withObject_waitUntilDone(
//       *hud, &Hud::showReward_forPet, reward, pet, false);

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"

#include <type_traits>
#include <utility>

namespace NSObject {

// Calls (receiver.*operation)(first, second) in the main run loop's next pass, or,
// when `wait` is true, before returning (at once when already on the main thread).
// The receiver is kept alive until the call. Does nothing when the receiver is not of
// the class that declares the operation.
template <typename C, typename R, typename P1, typename P2, typename A1, typename A2>
void performSelectorOnMainThread_withObject_withObject_waitUntilDone(
    platform::Object& receiver, R (C::*operation)(P1, P2), A1 first, A2 second, bool wait)
{
    Ref<C> target(dynamic_cast<C*>(&receiver));
    if (!target)
        return;
    platform::RunLoop::performOnMainThread([target, operation, first = std::move(first),
                                               second = std::move(second)] { ((*target).*operation)(first, second); },
        wait);
}

} // namespace NSObject
