#pragma once

// Counts what the town's pets are doing, so that only so many are busy at once and
// only so many walk the grid. Activities are the pets' need names: "wander",
// "social", "emote", "item_interact" and "afternoon_delight" are active, "idle" is
// passive, anything else (going home) is "home". One per game, made on first use with
// the limits of the gameplay tuning then loaded; the data reset drops it.

#include <cstdint>
#include <string>
#include <string_view>

class QVQuillvaleActivityCenter {
public:
    static QVQuillvaleActivityCenter& sharedActivityCenter();

    // "active", "passive" or "home".
    static std::string getActivityType(std::string_view activity);
    // The activity the pet may take up now: an active one becomes "idle" while the
    // active pets are at their limit, and that or a passive one becomes "home" while
    // the grid is full; a home activity answers "home".
    std::string getModifiedActivity(std::string_view activity) const;
    // A pet moved from one activity to another.
    void updatePetActivity_currentActivity(std::string_view previous, std::string_view current);

    int32_t maxActivePets() const { return m_maxActivePets; }
    int32_t maxPetsOnGrid() const { return m_maxPetsOnGrid; }
    int32_t currentActivePets() const { return m_currentActivePets; }
    int32_t currentPetsOnGrid() const { return m_currentPetsOnGrid; }

    QVQuillvaleActivityCenter(const QVQuillvaleActivityCenter&) = delete;
    QVQuillvaleActivityCenter& operator=(const QVQuillvaleActivityCenter&) = delete;

private:
    QVQuillvaleActivityCenter();

    int32_t m_maxActivePets = 0;
    int32_t m_maxPetsOnGrid = 0;
    int32_t m_currentActivePets = 0;
    int32_t m_currentPetsOnGrid = 0;
};
