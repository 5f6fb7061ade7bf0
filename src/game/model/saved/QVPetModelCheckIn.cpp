/*
 * Ties the pet to the check-in it holds. Setting a check-in arms its timer with the pet as
 * delegate; the check-in then asks prepToCommenceCheckin whether it may start and reports its end
 * to petCheckinExpired. Those two callbacks move the town body, while the stable is told when a
 * check-in expires or is dropped. Visibility and mission availability are worked out from the
 * check-in's own status, so no second flag has to be kept in step.
 */
#include "game/model/saved/QVPetModel.h"

// The pet's check-ins: leaving for a place through the town's check-in hole, coming
// back, and the stable scheduling the next one.

#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"

namespace {

// The town's check-in hole, where pets leave for and come back from their check-ins.
Ref<QVLandmarkModel> petCheckinHole()
{
    // Null when the town, its defaults or the hole's definition is absent, or the building found
    // is no landmark; callers then leave the body where it is.
    Ref<QVTownModel> town = QVTownModel::localTown();
    if (!town || !QVTownDefaultDef::getDefault().hasValidGameDefinition())
        return {};
    const Ref<LGameDefinitionProxy>& hole = QVTownDefaultDef::getDefault()->checkinHoleDef();
    return hole ? dynamicRefCast<QVLandmarkModel>(town->buildingForDef(*hole)) : nullptr;
}

} // namespace

bool QVPetModel::shouldBeVisibleOnIsoOnGameStart() const
{
    return canPlaceOnIsoOnGameStart() && !m_courierMission && petCheckinStatus() != QVPetCheckIn::kAtPlace;
}

int32_t QVPetModel::petCheckinStatus() const
{
    return m_petCheckin ? m_petCheckin->checkinStatus() : QVPetCheckIn::kNoCheckin;
}

void QVPetModel::setPetCheckin(Ref<QVPetCheckIn> checkin)
{
    if (checkin == m_petCheckin)
        return;
    // The old check-in is stopped before the new one is stored, so two timers never run for one
    // pet. Passing the current check-in returned earlier, which leaves its timer untouched.
    cancelPetCheckin(false);
    m_petCheckin = std::move(checkin);
    if (m_petCheckin)
        m_petCheckin->setupTimer(*this);
    markDirty();
}

void QVPetModel::cancelPetCheckin(bool tryToScheduleNow)
{
    if (!m_petCheckin)
        return;
    Ref<QVPetModel> protect(*this);
    m_petCheckin->stop();
    // Cleared before the stable is told, so a stable that looks at this pet already finds
    // kNoCheckin.
    m_petCheckin = nullptr;
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        stable->markForCheckinSchedulingAttempt(tryToScheduleNow);
    markDirty();
}

bool QVPetModel::isCheckedInToPlace(int64_t placeId) const
{
    return m_petCheckin && m_petCheckin->checkinPlace() && m_petCheckin->checkinPlace()->poiId() == placeId;
}

bool QVPetModel::canDisplayOnPetCheckinScreen() const
{
    return petCheckinStatus() == QVPetCheckIn::kAtPlace && petState() == 3;
}

bool QVPetModel::isAvailableForCourierMission() const
{
    return petCheckinStatus() != QVPetCheckIn::kAtPlace && finishedMovingIn() && !m_courierMission;
}

int32_t QVPetModel::prepToCommenceCheckin(QVPetCheckIn&)
{
    QV_ASSERT(!m_courierMission, "Checkin should not be scheduled over task cases!");
    // Without a body, or with one in any state but 13, the check-in is put off. A missing hole
    // does not postpone it: the check-in commences and the body is simply not sent.
    QVPetModelDelegate* body = modelDelegate();
    if (!body || body->petState() != 13)
        return QVPetCheckInDelegate::kPostpone;
    if (Ref<QVLandmarkModel> hole = petCheckinHole())
        body->sendPetAway_timeout(*hole, 15.0);
    return QVPetCheckInDelegate::kCommence;
}

void QVPetModel::petCheckinExpired(QVPetCheckIn&)
{
    Ref<QVPetModel> protect(*this);
    if (QVPetModelDelegate* body = modelDelegate()) {
        if (Ref<QVLandmarkModel> hole = petCheckinHole())
            body->bringPetBack(*hole);
    }
    // The check-in is still set at this point; this method leaves what happens to it to the
    // stable.
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        stable->petCheckinExpired(*this);
}

void QVPetModel::petCheckinIsDirty(QVPetCheckIn&)
{
    markDirty();
}
