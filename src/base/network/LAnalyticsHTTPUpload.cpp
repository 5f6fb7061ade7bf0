#include "base/network/LAnalyticsHTTPUpload.h"

#include "base/core/LAnalytics.h"
#include "base/core/LLogMacro.h"
#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkManager.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Thread.h"

namespace {

constexpr uint32_t kFirstFailingStatus = 300;

} // namespace

void LAnalyticsHTTPUpload::install()
{
    platform::Services::set<LAnalyticsUploadServices>(makeRef<LAnalyticsHTTPUpload>());
}

void LAnalyticsHTTPUpload::sendEvents_finished(const platform::Value& events, std::function<void()> finished)
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
    http->setUrl(manager.buildURL(LAnalytics::kServerPath));
    http->setMethod("POST");
    http->setShouldCompressRequestBody(true);
    http->setRunThread(manager.networkThread());
    // The blocks run where the batch was sent from (the main queue in the game), never on
    // the dispatcher's own queue, whose places may all be held by running transfers.
    platform::OperationQueue* current = platform::OperationQueue::currentQueue();
    if (current != &manager.networkQueue())
        http->setDispatchQueue(current);
    // Handed over: the network thread drives the game's other transfers meanwhile.
    http->setWaitsForBlocks(false);
    http->setValue_forHTTPHeaderField("application/json", "Content-Type");
    http->setValue_forHTTPHeaderField("application/json", "Accept");
    std::string body = platform::toJSON(platform::Value::dictionary({ { "event", events } }));
    http->setRequestData(std::vector<uint8_t>(body.begin(), body.end()));

    LHTTPOperation* operation = http.get();
    http->setFinishedBlock([operation, finished = std::move(finished)] {
        uint32_t status = operation->responseStatusCode();
        if (status >= kFirstFailingStatus) {
            // A refusal is not a delivery: the batch stays for the next session.
            LLOG_ERROR(LogGroup::Analytics, "Analytics upload refused (%@); the batch is kept",
                operation->responseStatusLine());
            return;
        }
        if (finished)
            finished();
    });
    http->setFailedBlock([](const platform::Error& error) {
        LLOG_INFO(LogGroup::Analytics, "Analytics upload failed, kept for the next session: %@",
            error.localizedDescription());
    });
    manager.addHTTPOperation(std::move(http));
}
