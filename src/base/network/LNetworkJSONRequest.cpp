/*
 * Sends a JSON value as the request body and turns the reply into a JSON value for the completion
 * blocks. setRequestObject() writes the body bytes to the HTTP operation at once. For the reply,
 * prepareResponse() parses ahead into m_parsedResponse, and main() takes that result, or parses
 * the bytes itself if there is none, and schedules either the finished or the failed block. The
 * two share m_parsedResponse without a lock, so prepareResponse() must be done before main()
 * starts.
 */
#include "base/network/LNetworkJSONRequest.h"

#include "base/network/LHTTPOperation.h"

LNetworkJSONRequest::LNetworkJSONRequest()
{
    setUpJSONEnvelope();
}

LNetworkJSONRequest::LNetworkJSONRequest(FinishedBlock finished, FailedBlock failed, bool requireResponseBody)
    : LNetworkRequest(std::move(finished), std::move(failed))
    , m_requireResponse(requireResponseBody)
{
    setUpJSONEnvelope();
}

void LNetworkJSONRequest::setUpJSONEnvelope()
{
    http().setMethod("POST");
    http().setValue_forHTTPHeaderField("application/json", "Content-Type");
    http().setValue_forHTTPHeaderField("application/json", "Accept");
}

void LNetworkJSONRequest::setRequestObject(platform::Value object)
{
    // The flag tells a body never set from one set to an empty Value: the first call writes its
    // bytes even when the object equals the initial m_requestObject.
    if (m_hasRequestObject && object == m_requestObject)
        return;
    // Written once, here: the signature covers exactly these bytes.
    std::string json = platform::toJSON(object);
    m_requestObject = std::move(object);
    m_hasRequestObject = true;
    http().setRequestData(std::vector<uint8_t>(json.begin(), json.end()));
}

void LNetworkJSONRequest::prepareResponse()
{
    if (const std::optional<std::vector<uint8_t>>& bytes = data())
        m_parsedResponse
            = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void LNetworkJSONRequest::main()
{
    const std::optional<std::vector<uint8_t>>& bytes = data();
    if (!bytes) {
        m_responseObject = platform::Value();
        if (m_requireResponse)
            scheduleFailedBlock(platform::Error(LNetworkInvalidResponseBodyErrorDomain, 0));
        else
            scheduleFinishedBlock(platform::Value());
        return;
    }
    platform::Expected<platform::Value> parsed = m_parsedResponse
        ? std::move(*m_parsedResponse)
        : platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // Emptied after the move, so that another run parses data() again instead of reading a
    // moved-from result.
    m_parsedResponse.reset();
    if (!parsed) {
        scheduleFailedBlock(parsed.error());
        return;
    }
    m_responseObject = std::move(*parsed);
    scheduleFinishedBlock(m_responseObject);
}

std::string LNetworkJSONRequest::description() const
{
    // Descriptions end up in log lines: the login id and session keys stay out of them.
    platform::Value shown = m_requestObject;
    if (shown.isDictionary()) {
        for (const char* secret : { "id", "session" }) {
            if (shown.contains(secret))
                shown.set(secret, "<redacted>");
        }
    }
    return LNetworkRequest::description() + "\n" + platform::toJSON(shown);
}
