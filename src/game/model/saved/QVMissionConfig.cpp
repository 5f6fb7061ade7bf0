/*
 * Compares a pet's current courier mission with a chosen destination, by definition and not by
 * object.
 */
#include "game/model/saved/QVMissionConfig.h"

#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"

void QVMissionConfig::setPet(Ref<QVPetModel> pet)
{
    m_pet = std::move(pet);
}

bool QVMissionConfig::complete() const
{
    return m_pet && m_missionDef && m_missionDef->hasValidGameDefinition();
}

bool QVMissionConfig::isActiveInTrainStation() const
{
    // The conditional yields a temporary Ref, which the const reference keeps alive until the
    // function returns.
    const Ref<QVPetCourierMission>& mission = m_pet ? m_pet->courierMission() : Ref<QVPetCourierMission>();
    return complete() && mission && QVDefinitionRef::equal(mission->missionDefReference(), m_missionDef);
}
