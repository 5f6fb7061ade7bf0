/*
 * Fills the base request API's overridable points for the game and builds the upload of saved
 * models. For an upload, each model becomes an entry stamped with its revision and the current
 * owner id, the entries are wrapped into one sub-request, and that body goes out as a signed JSON
 * request. Failures, faults and network errors run the other way, out to services looked up afresh
 * on each call, so a service registered later is picked up by the next one. The shared instance is
 * made under a lock.
 */
#include "base/network/QVNetworkRequests.h"

#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LUserConnection.h"
#include "base/network/QVAnalyticsConnectionServices.h"
#include "base/network/QVAppDelegateConnectionServices.h"
#include "base/network/QVDataSetModel.h"
#include "base/network/QVLoadingScreenConnectionServices.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

#include "base/core/LPersistableObject.h"
#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/QVGameUtilities.h"
#include "base/core/QVGameUtilitiesProvider.h"
#include "platform/foundation/Assert.h"

#include <mutex>

namespace {

struct ProgressEntry {
    std::string_view path;
    const char* key;
};

// Paths are compared whole, so "user/validate" and "user/validateEmail" keep separate texts
// whatever their order here, and "place/search/x" would match nothing. The keys are looked up in
// the string table only when a message is wanted.
constexpr ProgressEntry kProgressMessages[] = {
    { "user/validate", "neighbor.friendAddProgress" },
    { "user/newEmail", "lorvex.newsletter.sendingemail" },
    { "user/validateEmail", "lorvex.newsletter.sendingcode" },
    { "place/search", "places.searchProgress" },
    { "place/select", "places.selectProgress" },
    { "place/checkin", "checkin.progress" },
};

std::string localizedText(const std::string& key)
{
    return QVGameUtilities::provider()->stringForKey(key);
}

} // namespace

Ref<QVNetworkRequests> QVNetworkRequests::instance()
{
    static platform::SharedSlot<Ref<QVNetworkRequests>> slot;
    static std::mutex making;
    // Held over the check, the creation and init(), so two first callers cannot make two instances
    // and none receives one that is still being set up. The mutex is not recursive: init() must
    // not lead back to instance().
    std::lock_guard guard(making);
    Ref<QVNetworkRequests>& shared = slot.value();
    if (!shared) {
        shared = makeRef<QVNetworkRequests>();
        shared->init();
    }
    return shared;
}

std::optional<std::string> QVNetworkRequests::apnsToken() const
{
    return platform::Services::get<QVAppDelegateConnectionServices>()->apnsToken();
}

LNetworkSigningKey QVNetworkRequests::getSecretKey() const
{
    return LNetworkSettings::signingKey();
}

std::optional<std::string> QVNetworkRequests::progressMessageKeyForPath(std::string_view relativeUrl)
{
    for (const ProgressEntry& entry : kProgressMessages) {
        if (entry.path == relativeUrl)
            return std::string(entry.key);
    }
    return std::nullopt;
}

platform::Value QVNetworkRequests::getUserInfoForRequest_relativeUrl_showMessage(
    LNetworkRequest&, std::string_view relativeUrl, bool showMessage)
{
    if (!showMessage)
        return {};
    std::optional<std::string> key = progressMessageKeyForPath(relativeUrl);
    if (!key)
        return {};
    return platform::Value::dictionary({ { "networkActivityMessage", localizedText(*key) } });
}

void QVNetworkRequests::networkRequest_didFailWithError(LNetworkRequest& request, const platform::Error& error)
{
    LNetworkRequests::networkRequest_didFailWithError(request, error);
    // A reason that is missing or not a string becomes "(null)", so an error described as "Timed
    // out" is recorded as "Timed out - (null)". The joined text goes through redaction before it
    // is handed to analytics.
    std::string reason = error.userInfo["NSLocalizedFailureReason"].isString()
        ? error.userInfo["NSLocalizedFailureReason"].stringValue()
        : std::string("(null)");
    platform::Services::get<QVAnalyticsConnectionServices>()->addApplicationError_type(
        LNetworkRedaction::redact(platform::stringWithFormat("%@ - %@", error.localizedDescription(), reason)),
        "QVNetworkRequests");
}

void QVNetworkRequests::handleErrorPrivate(const platform::Value& faultAndRequest)
{
    // The delegate is given a fault only when the entry really holds an LNetworkFault; the loading
    // screen gets the whole dictionary either way.
    if (Ref<LNetworkFault> fault = faultAndRequest["fault"].objectAs<LNetworkFault>())
        platform::Services::get<QVAppDelegateConnectionServices>()->setNetworkFault(*fault);
    platform::Services::get<QVLoadingScreenConnectionServices>()->encounteredNetworkFault(faultAndRequest);
}

void QVNetworkRequests::handleNetworkError(const platform::Error& error)
{
    platform::Services::get<QVLoadingScreenConnectionServices>()->encounteredNetworkError(error);
}

int64_t QVNetworkRequests::ownerId()
{
    // Asks for the existing instance because instance() asserts when there is none, and an entry
    // may be built before a connection exists.
    Ref<LUserConnection> connection = LUserConnection::existingInstance();
    return connection ? connection->userId() : 0;
}

platform::Value QVNetworkRequests::dataDictForKey_withObject_withType_withRevision(
    const std::string& key, const std::string& value, const std::string& type, int64_t revision)
{
    // The owner is read as the entry is built, not when it is sent, so a body kept across a change
    // of user still names the earlier one.
    return platform::Value::dictionary({
        { "key", key },
        { "value", value },
        { "type", type },
        { "revision", revision },
        { "ownerType", "USER" },
        { "ownerId", ownerId() },
    });
}

platform::Value QVNetworkRequests::dataSetBodyForModels_asTransaction(const DataSetModels& models, bool transaction)
{
    // Entries keep the order of the models and duplicate keys are not merged; an empty list gives
    // "data": []. One model "qv.savegame.42" at revision 7 with transaction false gives
    // {"subRequest": [{"data": [{"key": "qv.savegame.42", "revision": 7, ...}], "transaction":
    // false}]}.
    platform::Value entries = platform::Value::array();
    for (const auto& [key, object] : models) {
        // Both casts give null for a null reference as well as for an object lacking the
        // interface, so the assertion below covers either case.
        auto* persistable = dynamic_cast<LPersistableObject*>(object.get());
        auto* dataSetModel = dynamic_cast<QVDataSetModel*>(object.get());
        QV_ASSERT(persistable && dataSetModel, "Unexpected class type!");
        std::string value;
        // A model marked for deletion is not archived: its value stays "", while key, type and
        // revision still go up to identify the entry. Otherwise the value is JSON text held as a
        // string inside the JSON body, not a nested object.
        if (!dataSetModel->isMarkedForDeletion())
            value = platform::toJSON(LPersistableObjectArchiver::persist(platform::Value(object)));
        entries.append(dataDictForKey_withObject_withType_withRevision(
            key, value, persistable->persistableClass().classNameToPersist, dataSetModel->storageRevision()));
    }
    platform::Value subRequest = platform::Value::dictionary({ { "data", entries }, { "transaction", transaction } });
    return platform::Value::dictionary({ { "subRequest", platform::Value::array({ subRequest }) } });
}

Ref<LNetworkJSONRequest> QVNetworkRequests::requestDataSet_asTransaction_finishedBlock_failedBlock(
    const DataSetModels& models, bool transaction, FinishedBlock finished, FailedBlock failed)
{
    // The body is complete before the request is created, so changing a model afterwards does not
    // alter this upload. The literal true turns signing on.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock("data/set",
        dataSetBodyForModels_asTransaction(models, transaction), true, std::move(finished), std::move(failed));
}
