#pragma once

// A game-server request whose body is a JSON object and whose reply is JSON: "POST"
// with "Content-Type" and "Accept" "application/json". The reply is parsed where its
// transfer ended (the dispatcher's network thread), off the main thread; the finished block gets the parsed object
// (nothing for an empty body), the failed block the parser's error, or "Invalid
// Response Body" 0 when a body was required and none came.

#include "base/network/LNetworkRequest.h"

inline constexpr const char* LNetworkInvalidResponseBodyErrorDomain = "Invalid Response Body";

class LNetworkJSONRequest : public LNetworkRequest {
public:
    // Creation (init, initWithFinishedBlock_failedBlock[_requireResponseBody],
    // initWithTarget_onSuccess_onFailure[_requireResponseBody]).
    LNetworkJSONRequest();
    LNetworkJSONRequest(FinishedBlock finished, FailedBlock failed, bool requireResponseBody = false);
    template <typename T, typename C, typename S, typename F>
    LNetworkJSONRequest(T& target, S C::*success, F C::*failure, bool requireResponseBody = false)
        : LNetworkRequest(target, success, failure)
        , m_requireResponse(requireResponseBody)
    {
        setUpJSONEnvelope();
    }

    // The body: kept, and written to the HTTP operation as compact JSON now. Setting an
    // equal object again changes nothing.
    const platform::Value& requestObject() const { return m_requestObject; }
    void setRequestObject(platform::Value object);
    // The reply parsed by main(); read it from the completion blocks.
    const platform::Value& responseObject() const { return m_responseObject; }
    bool requireResponse() const { return m_requireResponse; }

    void main() override;

    // The base description, a line break and the body as JSON.
    std::string description() const override;

protected:
    const char* className() const override { return "LNetworkJSONRequest"; }
    void prepareResponse() override;

private:
    void setUpJSONEnvelope();

    platform::Value m_requestObject;
    bool m_hasRequestObject = false;
    platform::Value m_responseObject;
    // The reply parsed by prepareResponse(), for main().
    std::optional<platform::Expected<platform::Value>> m_parsedResponse;
    bool m_requireResponse = false;
};
