#pragma once

// The analytics upload: a bare HTTP operation (no signing, no session or application
// headers) posting {"event": [...]} gzip-compressed to "util/analytics" on the selected
// server, queued on the dispatcher's queue and driven by its network thread.
//
// A batch counts as taken only when the server answers with a status below 300; a
// transfer failure or any other status keeps the batch file for the next session.

#include "base/core/LAnalyticsUploadServices.h"

class LAnalyticsHTTPUpload final : public LAnalyticsUploadServices {
public:
    // Registers the upload with platform::Services.
    static void install();

    void sendEvents_finished(const platform::Value& events, std::function<void()> finished) override;
};
