#pragma once

// What the request dispatcher asks of its delegate (the game's request API). Every
// operation is optional: the defaults here behave as if the delegate did not have it.
//
//   willAdd    main thread, before a request is queued: add headers, sign; false refuses
//   validate   main thread, after a transfer succeeded: an error rejects the reply
//   finished   main thread, once a request's completion work has been dispatched
//              (also for cancelled and failed requests)
//   didFail    main thread (or the thread that added a refused request): every failure
//              the dispatcher reports, before the request's failed block is scheduled

#include "platform/foundation/Error.h"

#include <optional>

class LNetworkManager;
class LNetworkRequest;

class LNetworkManagerDelegate {
public:
    virtual ~LNetworkManagerDelegate() = default;

    virtual bool networkManager_willAddRequest(LNetworkManager&, LNetworkRequest&) { return true; }
    virtual void networkManager_finishedRequest(LNetworkManager&, LNetworkRequest&) { }
    // Success accepts the reply; an error refuses it.
    virtual platform::Expected<void> networkManager_validateRequest(LNetworkManager&, LNetworkRequest&) { return {}; }
    virtual void networkRequest_didFailWithError(LNetworkRequest&, const platform::Error&) { }
};
