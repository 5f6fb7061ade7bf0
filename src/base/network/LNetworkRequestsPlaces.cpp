/*
 * Turns place and neighbour arguments into JSON bodies and queues them as signed requests through
 * the shared creation methods. Optional arguments are mostly expressed by leaving a key out, so
 * the tests before each set() decide what the server sees. Search, selection and check-in also
 * report whether the location came from the device, which needs the location service to be
 * registered. Only the place search lets its caller choose showMessage; the others pass false,
 * directly or through the shorter creation method.
 */
#include "base/network/LNetworkRequests.h"

#include "base/network/LNetworkRequestBodies.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// Builders: places and neighbours

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlacePopularityChangeWithID_modifier_finishedBlock_failedBlock(
    int64_t placeId, int32_t modifier, FinishedBlock finished, FailedBlock failed)
{
    // The modifier is sent as given, with no range check here; zero and negative values pass
    // through.
    platform::Value body = platform::Value::dictionary({ { "poiId", placeId }, { "additionalPopularity", modifier } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "place/adjustPopularity", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest>
LNetworkRequests::requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
    QVLocationCoordinate2D location, const std::string& keyword, double radius, bool showMessage,
    FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({
        { "latitude", location.latitude },
        { "longitude", location.longitude },
    });
    // An empty keyword is left out of the body, making this a search by position and radius alone.
    if (!keyword.empty())
        body.set("keyword", keyword);
    // The whole part only; a radius beyond the integer range is clamped rather than wrapped.
    double whole = std::trunc(radius);
    // A radius of 1500.9 is sent as 1500, and 3000000000 as 2147483647. Both limits are exact as
    // doubles, and clamping has to come before the cast because converting an out-of-range double
    // to int32_t is undefined behaviour.
    body.set("radius", static_cast<int32_t>(std::clamp(whole, -2147483648.0, 2147483647.0)));
    body.set("showTagVotes", true);
    body.set("sensor", LNetworkRequestBodies::sensorValue());
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock(
        "place/search", std::move(body), true, showMessage, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestCategoryVote_selectedCats_nonSelectedCats_finishedBlock_failedBlock(
    int64_t placeId, const platform::Value& selected, const platform::Value& nonSelected, FinishedBlock finished,
    FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({ { "poiId", placeId } });
    // Null and empty differ: a null list leaves its key out, while an empty array is sent as it
    // is. With both null, the body holds just "poiId".
    if (!selected.isNull())
        body.set("selectedCategories", selected);
    if (!nonSelected.isNull())
        body.set("nonselectedCategories", nonSelected);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "place/categorize", std::move(body), true, std::move(finished), std::move(failed));
}

namespace {

// Shared by select and check-in, so a change here alters both requests.
platform::Value placeSelectionBody(int64_t placeId, const std::optional<std::string>& searchReference)
{
    platform::Value body = platform::Value::dictionary();
    // An id of 0 stands for no id. With id 0 and reference "abc", the body has "searchReference"
    // and "sensor" but no "poiId".
    if (placeId != 0)
        body.set("poiId", placeId);
    // Tests whether a string is present, not whether it has text, so an empty reference is still
    // sent.
    if (searchReference)
        body.set("searchReference", *searchReference);
    body.set("sensor", LNetworkRequestBodies::sensorValue());
    return body;
}

} // namespace

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlaceSelectWithID_searchRef_finishedBlock_failedBlock(
    int64_t placeId, const std::optional<std::string>& searchReference, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock("place/select",
        placeSelectionBody(placeId, searchReference), true, false, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestCheckInWithID_searchRef_finishedBlock_failedBlock(
    int64_t placeId, const std::optional<std::string>& searchReference, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock("place/checkin",
        placeSelectionBody(placeId, searchReference), true, false, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlaceDetails_finishedBlock_failedBlock(
    int64_t placeId, FinishedBlock finished, FailedBlock failed)
{
    // Goes through the list form with one id, so place 42 is sent as "poiIds": [42]. The null
    // second argument stands for no factual ids.
    return requestPlacesDetailsWithPOIIds_factualIds_finishedBlock_failedBlock(
        platform::Value::array({ placeId }), platform::Value(), std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlacesDetailsWithPOIIds_factualIds_finishedBlock_failedBlock(
    const platform::Value& placeIds, const platform::Value& factualIds, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary();
    // At most one of the two keys is sent, and place ids win when both are given. An empty array
    // is not null, so empty place ids still keep the factual ids out. With both null the body is
    // an empty dictionary.
    if (!placeIds.isNull())
        body.set("poiIds", placeIds);
    else if (!factualIds.isNull())
        body.set("factualIds", factualIds);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "place/details", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest>
LNetworkRequests::requestNeighborSearch_filters_searchRadius_sinceTime_finishedBlock_failedBlock(
    QVLocationCoordinate2D location, const platform::Value& filters, float radius, int64_t sinceTime,
    FinishedBlock finished, FailedBlock failed)
{
    // Unlike the optional lists above, the filters are put in without a null test. The radius also
    // goes out as the float it came as, not cut to a whole number as in the place search, and the
    // number of results is fixed at 10.
    platform::Value body = platform::Value::dictionary({
        { "entity", "users" },
        { "filters", filters },
        { "fillRandom", true },
        { "latitude", location.latitude },
        { "longitude", location.longitude },
        { "radius", radius },
        { "numResults", 10 },
        { "sinceTime", sinceTime },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "nearby/get", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest>
LNetworkRequests::requestUpdateNearbyLocation_withEntityId_attributes_finishedBlock_failedBlock(
    QVLocationCoordinate2D location, const std::string& entityId, const platform::Value& attributes,
    FinishedBlock finished, FailedBlock failed)
{
    // Uses the same "users" entity as the neighbour search, so the two values have to change
    // together. The attributes are passed on without a null test.
    platform::Value body = platform::Value::dictionary({
        { "entity", "users" },
        { "entityId", entityId },
        { "attributes", attributes },
        { "latitude", location.latitude },
        { "longitude", location.longitude },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "nearby/update", std::move(body), true, std::move(finished), std::move(failed));
}
