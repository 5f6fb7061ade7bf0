#pragma once

// How analytics batches reach the game server. The server connection registers the
// real upload with platform::Services; until then nothing is posted and every batch
// file stays in the caches folder for a later session.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>

class LAnalyticsUploadServices : public platform::Object {
public:
    // Posts the event records (a JSON array) to "util/analytics". `finished` runs only
    // when the server has taken them; after any failure it never runs.
    virtual void sendEvents_finished(const platform::Value& events, std::function<void()> finished)
    {
        (void)events;
        (void)finished;
    }
};
