#pragma once

// A pet paired with a courier mission's destination, as the pet book books it and the
// train screen sends it; lives only while those screens hold it.

#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "platform/foundation/Object.h"

class QVPetModel;

class QVMissionConfig : public platform::Object {
public:
    const Ref<QVPetModel>& pet() const { return m_pet; }
    void setPet(Ref<QVPetModel> pet);
    const Ref<LGameDefinitionProtocol>& missionDef() const { return m_missionDef; }
    void setMissionDef(Ref<LGameDefinitionProtocol> missionDef) { m_missionDef = std::move(missionDef); }

    // A pet is set and the destination still resolves.
    bool complete() const;
    // Complete, and the pet is on a courier mission to this destination now.
    bool isActiveInTrainStation() const;

private:
    Ref<QVPetModel> m_pet;
    Ref<LGameDefinitionProtocol> m_missionDef;
};
