/*
 * Finds places around a coordinate and records check-ins at them. A search measures the stored
 * places of a surrounding box, and when none lies within the radius it generates places for the
 * nine cells around the coordinate, stores them and searches again. Each result carries a
 * reference that the store remembers, so that a later check-in can name the place by id or by that
 * reference. Both endpoints share the place records through the store; generation depends on
 * nothing but the cell numbers, so a repeated search produces the same ids again.
 */
#include "gameserver/endpoints/PlaceEndpoints.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"

#include "platform/foundation/Format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace gameserver {

namespace {

// The sphere's radius serves the exact distance, the metres per degree only the size of the box
// that is fetched before measuring.
constexpr double kEarthRadiusMetres = 6371008.8;
constexpr double kMetresPerDegree = 111320;

ServerReply invalidPlace(std::string message)
{
    return ServerReply::fault(ServerFault::validationError(std::move(message)));
}

std::string lowercase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A small deterministic generator (splitmix64), so one cell always makes the same places.
uint64_t mix(uint64_t& state)
{
    // The caller's state moves on with each call, so the order of draws is part of the result: an
    // extra draw in between changes everything drawn after it.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Server category names of the sample content's category map.
struct MadeUpKind {
    const char* category;
    const char* noun;
};
// Entries are picked by a draw modulo the table size, so adding, removing or moving one changes
// what the cells generate, also for ids that are already stored. The same holds for the two tables
// below.
constexpr MadeUpKind kMadeUpKinds[] = { { "bakery", "Bakery" }, { "cafe", "Cafe" }, { "restaurant", "Diner" },
    { "park", "Park" }, { "bookstore", "Books" }, { "museum", "Museum" }, { "grocery", "Market" } };
constexpr const char* kMadeUpNames[] = { "Maple", "Harbour", "Willow", "Lantern", "Copper", "Meadow", "Juniper",
    "Pebble", "Sparrow", "Clover", "Thistle", "Birch" };
constexpr const char* kMadeUpStreets[] = { "Oak", "Mill", "River", "Station", "Market", "Garden", "Bridge", "Hill" };

} // namespace

// ---- Search -----------------------------------------------------------------------------

PlaceSearchEndpoint::PlaceSearchEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint({ .signing = Traits::Signing::Signed, .maxBodyBytes = kMaxBodyBytes })
    , m_store(&store)
    , m_flags(flags)
{
    // The fixture is there from the start; a place stored earlier keeps its counts.
    if (platform::Expected<void> added = m_store->addPlaces(fixturePlaces()); !added)
        ServerLog::shared().error("store: %@", added.error().localizedDescription());
}

// Uses the haversine formula, which stays accurate for the short distances that matter here. One
// degree of latitude comes out as about 111195 metres.
double PlaceSearchEndpoint::distanceMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double toRadians = std::numbers::pi / 180;
    double dLatitude = (latitude2 - latitude1) * toRadians;
    double dLongitude = (longitude2 - longitude1) * toRadians;
    double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(latitude1 * toRadians) * std::cos(latitude2 * toRadians) * std::sin(dLongitude / 2)
            * std::sin(dLongitude / 2);
    // Rounding can lift the root slightly above 1 for opposite points of the globe, where asin
    // would give NaN; the min prevents that.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

// The entries are filled by position, so their order must follow the fields of Place. Their ids
// stay below 1000000, where the generated ids begin.
std::vector<ServerStore::Place> PlaceSearchEndpoint::fixturePlaces()
{
    // Real-looking places near the cities of the sample city list.
    return {
        { 9001, "Corner Bakery", 37.7790, -122.4190, "bakery", 3.5, 12, "1 Market St", "San Francisco", "CA", "US",
            "94105", "", "" },
        { 9002, "Ferry Building Cafe", 37.7955, -122.3937, "cafe", 4.1, 30, "1 Ferry Building", "San Francisco", "CA",
            "US", "94111", "", "" },
        { 9003, "Yerba Buena Gardens", 37.7850, -122.4020, "park", 4.6, 51, "750 Howard St", "San Francisco", "CA",
            "US", "94103", "", "" },
        { 9004, "Bryant Park", 40.7536, -73.9832, "park", 4.7, 88, "Bryant Park", "New York", "NY", "US", "10018", "",
            "" },
        { 9005, "Hudson Street Books", 40.7291, -74.0060, "bookstore", 3.9, 9, "310 Hudson St", "New York", "NY", "US",
            "10013", "", "" },
        { 9006, "Borough Market", 51.5055, -0.0910, "grocery", 4.5, 70, "8 Southwark St", "London", "", "GB", "SE1 1TL",
            "", "" },
        { 9007, "Covent Garden Cafe", 51.5117, -0.1240, "cafe", 4.0, 22, "Covent Garden", "London", "", "GB",
            "WC2E 8RF", "", "" },
        { 9008, "Musee du Quai", 48.8611, 2.2977, "museum", 4.4, 40, "37 Quai Branly", "Paris", "", "FR", "75007", "",
            "" },
        { 9009, "Boulangerie du Coin", 48.8566, 2.3522, "bakery", 4.2, 17, "1 Rue de Rivoli", "Paris", "", "FR",
            "75004", "", "" },
        { 9010, "Tiergarten", 52.5145, 13.3501, "park", 4.6, 33, "Strasse des 17. Juni", "Berlin", "", "DE", "10557",
            "", "" },
    };
}

// Builds the ten places of one cell from its two numbers alone. A cell number is a hundredth of a
// degree: latitude cell 3778 starts at 37.78.
std::vector<ServerStore::Place> PlaceSearchEndpoint::cellPlaces(int64_t latitudeCell, int64_t longitudeCell)
{
    std::vector<ServerStore::Place> places;
    // Negative cell numbers wrap around in the unsigned casts, which is well defined, so southern
    // and western cells get a seed as well.
    uint64_t state = uint64_t(latitudeCell) * 1000003ULL ^ uint64_t(longitudeCell) * 0x5bd1e995ULL;
    // One id range per cell: above every fixture id, below 2^53 so JSON keeps it exact.
    int64_t cellIndex = (latitudeCell + 9000) * 36001 + (longitudeCell + 18000);
    for (size_t index = 0; index < kPlacesPerCell; ++index) {
        const MadeUpKind& kind = kMadeUpKinds[mix(state) % std::size(kMadeUpKinds)];
        ServerStore::Place place;
        place.poiId = 1000000 + cellIndex * int64_t(kPlacesPerCell) + int64_t(index);
        place.name = std::string(kMadeUpNames[mix(state) % std::size(kMadeUpNames)]) + " " + kind.noun;
        // The draw adds 0 to 0.009999 degrees to the cell's lower edge, so a place never leaves
        // its cell: longitude cell -12242 yields -122.42 up to -122.410001.
        place.latitude = double(latitudeCell) / 100 + double(mix(state) % 10000) / 1000000.0;
        place.longitude = double(longitudeCell) / 100 + double(mix(state) % 10000) / 1000000.0;
        place.category = kind.category;
        // Gives 0.0 to 4.9 in steps of a tenth.
        place.popularity = double(mix(state) % 50) / 10;
        place.checkinCount = int64_t(mix(state) % 40);
        place.street = std::to_string(1 + mix(state) % 200) + " "
            + kMadeUpStreets[mix(state) % std::size(kMadeUpStreets)] + " St";
        places.push_back(std::move(place));
    }
    return places;
}

// Narrows in two steps: the store returns at most kMaxBoxPlaces places of a box in degrees, then
// each is measured and those beyond the radius are dropped. The keyword must already be in lower
// case, since only the place's name is lowered here; an empty one matches every name.
std::vector<std::pair<double, ServerStore::Place>> PlaceSearchEndpoint::placesWithin(
    double latitude, double longitude, double radius, const std::string& keyword)
{
    double latitudeSpan = radius / kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude, so the box must widen in
    // degrees: for 1000 metres at 60 degrees the latitude span is about 0.009 and the longitude
    // span about 0.018. The floor of 0.01 keeps the division from blowing up near the poles.
    double longitudeSpan = radius / (kMetresPerDegree * std::max(0.01, std::cos(latitude * std::numbers::pi / 180)));
    std::vector<std::pair<double, ServerStore::Place>> found;
    for (ServerStore::Place& place : m_store->placesInBox(latitude - latitudeSpan, latitude + latitudeSpan,
             longitude - longitudeSpan, longitude + longitudeSpan, kMaxBoxPlaces)) {
        double distance = distanceMetres(latitude, longitude, place.latitude, place.longitude);
        if (distance > radius)
            continue;
        if (!keyword.empty() && lowercase(place.name).find(keyword) == std::string::npos)
            continue;
        found.emplace_back(distance, std::move(place));
    }
    // Equal distances are ordered by id, so the result order does not depend on the order in which
    // the store returned the places.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.poiId < b.second.poiId;
    });
    return found;
}

ServerReply PlaceSearchEndpoint::handle(const GameRequest& request)
{
    const platform::Value& latitudeValue = request.body["latitude"];
    const platform::Value& longitudeValue = request.body["longitude"];
    const platform::Value& radiusValue = request.body["radius"];
    if (!latitudeValue.isNumber() || !longitudeValue.isNumber() || !radiusValue.isNumber())
        return invalidPlace("\"latitude\", \"longitude\" and \"radius\" must be numbers");
    double latitude = latitudeValue.doubleValue();
    double longitude = longitudeValue.doubleValue();
    double radius = radiusValue.doubleValue();
    // Finiteness is tested explicitly because NaN compares false with every bound and would pass
    // the range tests.
    if (!std::isfinite(latitude) || latitude < -90 || latitude > 90 || !std::isfinite(longitude) || longitude < -180
        || longitude > 180)
        return invalidPlace("the coordinate must be in degrees of latitude and longitude");
    if (!std::isfinite(radius) || radius <= 0)
        return invalidPlace("\"radius\" must be a positive number of metres");
    // A larger radius is cut, not refused: a request for 80000 metres is searched as 50000.
    radius = std::min(radius, kMaxRadiusMetres);
    const platform::Value& keywordValue = request.body["keyword"];
    if (!keywordValue.isNull() && (!keywordValue.isString() || keywordValue.stringValue().size() > kMaxKeywordBytes))
        return invalidPlace("\"keyword\" must be a text of at most 100 bytes");
    std::string keyword = keywordValue.isString() ? lowercase(keywordValue.stringValue()) : std::string();

    // Searches without the keyword on purpose: a keyword that matches nothing must not make places
    // appear where others already exist.
    if (placesWithin(latitude, longitude, radius, {}).empty()) {
        // Nothing here yet: the cells around the coordinate get their made-up places.
        int64_t latitudeCell = std::llround(latitude * 100);
        // Rounding picks the nearest cell edge, while a cell extends upwards from its edge, so the
        // coordinate may lie in the cell below: 37.779 rounds to 3778 but belongs to 3777. Taking
        // one neighbour on each side covers both cases and gives 9 * 10 = 90 places.
        int64_t longitudeCell = std::llround(longitude * 100);
        std::vector<ServerStore::Place> madeUp;
        for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dx = -1; dx <= 1; ++dx) {
                std::vector<ServerStore::Place> cell = cellPlaces(latitudeCell + dy, longitudeCell + dx);
                madeUp.insert(madeUp.end(), cell.begin(), cell.end());
            }
        }
        // A failure here is only logged; the search then goes on with what the store holds and may
        // answer an empty list.
        if (platform::Expected<void> added = m_store->addPlaces(madeUp); !added)
            ServerLog::shared().error("store: %@", added.error().localizedDescription());
    }

    // Searches afresh, so places just added are found, measured and filtered like stored ones.
    std::vector<std::pair<double, ServerStore::Place>> found = placesWithin(latitude, longitude, radius, keyword);
    // The list is sorted by distance, so cutting its tail keeps the nearest.
    if (found.size() > kMaxResults)
        found.resize(kMaxResults);
    int64_t now = m_flags.serverTime();
    platform::Value results = platform::Value::array();
    for (const auto& [distance, place] : found) {
        // The atomic counter keeps references apart even when concurrent searches return the same
        // place in the same second. It starts at 1 again with a new endpoint object, where the
        // time in the text tells old and new apart. The text stays well within kMaxReferenceBytes,
        // which the check-in enforces.
        std::string reference = platform::stringWithFormat("sr-%lld-%lld-%llu", (long long)place.poiId, (long long)now,
            (unsigned long long)m_nextReference.fetch_add(1));
        // A reference that could not be kept does not spoil the search, because the result also
        // carries the id, which the check-in tries first.
        if (platform::Expected<void> kept = m_store->rememberSearchReference(reference, place.poiId, now); !kept)
            ServerLog::shared().error("store: %@", kept.error().localizedDescription());
        results.append(platform::Value::dictionary({ { "poiId", place.poiId }, { "name", place.name },
            { "searchReference", reference }, { "latitude", place.latitude }, { "longitude", place.longitude },
            { "popularity", place.popularity }, { "checkinCount", place.checkinCount },
            { "category", platform::Value::dictionary({ { "name", place.category } }) } }));
    }
    return ServerReply::json(platform::Value::dictionary({ { "placeSearchResults", results } }));
}

// ---- Check-in ---------------------------------------------------------------------------

PlaceCheckinEndpoint::PlaceCheckinEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint({ .signing = Traits::Signing::Signed, .maxBodyBytes = kMaxBodyBytes })
    , m_store(&store)
    , m_flags(flags)
{
}

platform::Value PlaceCheckinEndpoint::detailOf(const ServerStore::Place& place)
{
    return platform::Value::dictionary(
        { { "poiId", place.poiId }, { "popularity", place.popularity }, { "checkinCount", place.checkinCount },
            { "place",
                platform::Value::dictionary({ { "street", place.street }, { "city", place.city },
                    { "state", place.state }, { "county", place.county }, { "postalcode", place.postalCode },
                    { "phoneNumber", place.phoneNumber }, { "websiteUrl", place.websiteUrl } }) } });
}

ServerReply PlaceCheckinEndpoint::handle(const GameRequest& request)
{
    const platform::Value& poiId = request.body["poiId"];
    const platform::Value& reference = request.body["searchReference"];
    if (!poiId.isNull() && (!poiId.isInteger() || poiId.longLongValue() < 0))
        return invalidPlace("\"poiId\" must be a place id");
    if (!reference.isNull() && (!reference.isString() || reference.stringValue().size() > kMaxReferenceBytes))
        return invalidPlace("\"searchReference\" must be a search reference");
    // A known id wins. An id that is missing or unknown falls through to the reference, so a
    // request with a stale id can still succeed; with neither usable, place stays empty.
    std::optional<int64_t> place;
    if (poiId.isInteger() && m_store->place(poiId.longLongValue()))
        place = poiId.longLongValue();
    else if (reference.isString())
        place = m_store->placeForSearchReference(reference.stringValue());
    if (!place)
        return invalidPlace("no such place");
    // Answers from the record the check-in returns, not from the earlier lookup, so the reply
    // reflects the store's state after the check-in.
    std::optional<ServerStore::Place> checkedIn = m_store->checkIn(*place, request.userId, m_flags.serverTime());
    if (!checkedIn)
        return ServerReply::fault(ServerFault::unknownError("the check-in could not be stored"));
    return ServerReply::json(platform::Value::dictionary({ { "placeDetails", detailOf(*checkedIn) } }));
}

} // namespace gameserver
