#pragma once

// A train the player owns, an element of the station's train array with its object id:
// its definition ("defid", the "TrainDef" identifier) and the soft currency paid back
// when it is replaced ("sell_price"; 0 for a train given with a new track). The pet it
// carries is found from the train, not stored in it. Entries of the record this model
// does not read are kept and written back.

#include "game/model/definitions/QVTrainDef.h"
#include "game/model/saved/QVArrayObjectModel.h"
#include "game/model/saved/QVKeptRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class QVPetModel;

class QVTrainModel : public QVArrayObjectModel {
    QV_PERSISTABLE_CLASS(QVTrainModel)
public:
    static std::string classNameToPersist() { return "QVTrainModel"; }

    // The definition's handle (empty when the record names none).
    const LDefinitionProxy<QVTrainDef>& trainDef() const { return m_trainDef; }
    void setTrainDef(const LDefinitionProxy<QVTrainDef>& trainDef);
    // The "TrainDef" identifier (empty when the record names none).
    std::string trainDefId() const { return m_trainDef.definitionIdentifier(); }
    int32_t softCurrencySellPrice() const { return m_softCurrencySellPrice; }
    void setSoftCurrencySellPrice(int32_t price);
    // The definition's display name; empty while the definition cannot be found.
    std::string name() const;
    // The pet on a courier mission on this train, or none.
    Ref<QVPetModel> passenger() const;
    // One modifier for the train definition's "task_modifier_def" when both resolve,
    // else none.
    std::vector<Ref<QVPersistableGameModel>> generateTaskModifiers() const;

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "objectId", "defid", "sell_price" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    LDefinitionProxy<QVTrainDef> m_trainDef;
    int32_t m_softCurrencySellPrice = 0;
    QVKeptRecord m_keptRecord;
};
