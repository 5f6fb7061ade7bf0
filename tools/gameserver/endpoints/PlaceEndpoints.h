#pragma once

// The place paths, signed and acting for the session's user:
//   "place/search"   the places within "radius" metres of "latitude"/"longitude",
//                    nearest first, at most kMaxResults, filtered by "keyword" (a
//                    case-insensitive part of the name) when one is given. Where no
//                    place is near, deterministic places are made around the
//                    coordinate (seeded by it rounded to 0.01 degree) and kept, so local
//                    play works anywhere. Each result gets a fresh "searchReference".
//   "place/checkin"  the place of "poiId", else of "searchReference", counts one more
//                    check-in (recorded for the caller) and is answered in detail;
//                    neither found is a "VALIDATION_ERROR".

#include "gameserver/GameEndpoint.h"
#include "gameserver/ServerStore.h"

#include <atomic>
#include <vector>

namespace gameserver {

class ServerFlags;

class PlaceSearchEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxBodyBytes = 4096;
    static constexpr size_t kMaxResults = 25;
    static constexpr double kMaxRadiusMetres = 50000;
    static constexpr size_t kMaxKeywordBytes = 100;
    static constexpr size_t kPlacesPerCell = 10;
    // Places looked at around a coordinate before measuring them.
    static constexpr size_t kMaxBoxPlaces = 2000;

    PlaceSearchEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

    // The fixture's places near the sample cities.
    static std::vector<ServerStore::Place> fixturePlaces();
    // The made-up places of the 0.01-degree cell of (latitude, longitude).
    static std::vector<ServerStore::Place> cellPlaces(int64_t latitudeCell, int64_t longitudeCell);
    // Metres between two coordinates on a sphere of the earth's mean radius.
    static double distanceMetres(double latitude1, double longitude1, double latitude2, double longitude2);

private:
    std::vector<std::pair<double, ServerStore::Place>> placesWithin(
        double latitude, double longitude, double radius, const std::string& keyword);

    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
    std::atomic<uint64_t> m_nextReference { 1 };
};

class PlaceCheckinEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxBodyBytes = 4096;
    static constexpr size_t kMaxReferenceBytes = 200;

    PlaceCheckinEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

    static platform::Value detailOf(const ServerStore::Place& place);

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

} // namespace gameserver
