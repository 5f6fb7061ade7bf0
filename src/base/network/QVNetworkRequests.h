#pragma once

// The game's request API: the application code "QVL", the signing key (the setting
// QUILLVALE_SIGNING_KEY, else the development key) and signature type "qvl1", the
// progress texts of a few paths, the game's reactions to faults and network errors
// (handed to the seams the application delegate, the loading screen and analytics fill;
// see docs/seams.md), and the saved game's upload, "data/set".
//
//   Ref<QVNetworkRequests> api = QVNetworkRequests::instance();
//   LNetworkManager::sharedManager().setDelegate(api.get());
//   QVNetworkRequests::requestDataSet_asTransaction_finishedBlock_failedBlock(
//       {{"qv.savegame.42", saveGame}}, false, finished, failed);

#include "base/network/LNetworkRequests.h"

#include <utility>
#include <vector>

class QVNetworkRequests final : public LNetworkRequests {
public:
    static constexpr const char* kAppName = "QVL";
    static constexpr const char* kSignatureType = "qvl1";

    // The one game request API, made and set up on the first call (never released).
    static Ref<QVNetworkRequests> instance();
    static Ref<QVNetworkRequests> createInstance() { return instance(); }

    std::optional<std::string> apnsToken() const override;
    std::string serverMessageAppName() const override { return kAppName; }
    LNetworkSigningKey getSecretKey() const override;
    std::string getSignatureType() const override { return kSignatureType; }
    // {"networkActivityMessage": text} for paths with a progress text when asked; else none.
    platform::Value getUserInfoForRequest_relativeUrl_showMessage(
        LNetworkRequest& request, std::string_view relativeUrl, bool showMessage) override;
    // The string-table key of a path's progress text; none for other paths.
    static std::optional<std::string> progressMessageKeyForPath(std::string_view relativeUrl);

    // Failures: the base behaviour, then one analytics application error.
    void networkRequest_didFailWithError(LNetworkRequest& request, const platform::Error& error) override;
    void handleErrorPrivate(const platform::Value& faultAndRequest) override;
    void handleNetworkError(const platform::Error& error) override;

    // The saved game's upload
    // One data-set entry: {"key", "value", "type", "revision", "ownerType" "USER",
    // "ownerId" the logged-in user id}.
    static platform::Value dataDictForKey_withObject_withType_withRevision(
        const std::string& key, const std::string& value, const std::string& type, int64_t revision);
    // Models by key, in the order given; each is a platform::Object implementing
    // LPersistableObject and QVDataSetModel (anything else is an assertion).
    using DataSetModels = std::vector<std::pair<std::string, Ref<platform::Object>>>;
    // {"subRequest": [{"data": [entries], "transaction": flag}]}
    static platform::Value dataSetBodyForModels_asTransaction(const DataSetModels& models, bool transaction);
    // Sent signed to "data/set"; the reply ("success", "data") is the caller's.
    static Ref<LNetworkJSONRequest> requestDataSet_asTransaction_finishedBlock_failedBlock(
        const DataSetModels& models, bool transaction, FinishedBlock finished, FailedBlock failed);

    // The logged-in user id (the user connection's), 0 without one.
    static int64_t ownerId();
};
