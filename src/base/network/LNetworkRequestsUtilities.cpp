/*
 * Builds the signed requests for text filtering, store deposits, stored data and server time. Each
 * one wraps its arguments in a small JSON body and hands it to the shared create function along
 * with the callbacks.
 */
#include "base/network/LNetworkRequests.h"

#include "base/network/LNetworkRequestBodies.h"

// ---------------------------------------------------------------------------------------------
// Builders: utilities, store and data

Ref<LNetworkJSONRequest> LNetworkRequests::requestProfanityFilter_finishedBlock_failedBlock(
    const std::string& text, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock("util/filterProfanity",
        platform::Value::dictionary({ { "strValue", text } }), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::verifyAppStoreTransaction_finishedBlock_failedBlock(
    const std::string& receipt, FinishedBlock finished, FailedBlock failed)
{
    // The amount is fixed at 0, so the receipt is the only thing in the body that tells the server
    // what was bought.
    platform::Value body
        = platform::Value::dictionary({ { "receipt", receipt }, { "source", "APL" }, { "amount", 0 } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "currency/deposit", std::move(body), true, std::move(finished), std::move(failed));
}

// The key is a Value and is placed in the body unchanged, so its JSON type is the caller's choice.
Ref<LNetworkJSONRequest> LNetworkRequests::requestDataGet_finishedBlock_failedBlock(
    const platform::Value& key, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "data/get", platform::Value::dictionary({ { "key", key } }), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestTimeWithFinishedBlock_failedBlock(
    FinishedBlock finished, FailedBlock failed)
{
    // The question needs no arguments, but an empty dictionary is still passed as the body.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "util/checkTime", platform::Value::dictionary(), true, std::move(finished), std::move(failed));
}
