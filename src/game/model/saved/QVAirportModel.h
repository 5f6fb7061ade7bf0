#pragma once

// The town's airport as a model: pets arriving and homeless, courier missions and the
// frequent-flyer points. The train station took over its work, so the game makes none;
// it is kept so that the town's model classes stay whole. Not saved.

#include "game/model/saved/QVGameModel.h"
#include "game/model/saved/QVTaskDelegate.h"

#include <cstdint>
#include <vector>

class QVAirportModel : public QVGameModel, public QVTaskDelegate {
public:
    int64_t townId() const { return m_townId; }
    int64_t playerId() const { return m_playerId; }
    int64_t airportId() const { return m_airportId; }

    // Arrivals are the train station's now: nothing is scheduled here.
    void schedulePetArrival(const Ref<platform::Object>&) { }
    void taskReadyForCompletion(QVTaskModel&) override { }

private:
    int64_t m_townId = 0;
    int64_t m_playerId = 0;
    int64_t m_airportId = 0;
    // Kept with the rest of the airport's record, though nothing reads them any more.
    [[maybe_unused]] int32_t m_frequentFlyerPoints = 0;
    std::vector<Ref<platform::Object>> m_arrivingPets;
    std::vector<Ref<platform::Object>> m_homelessPets;
    std::vector<Ref<platform::Object>> m_activeCourierMissions;
    [[maybe_unused]] int32_t m_level = 0;
};
