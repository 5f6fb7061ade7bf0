/*
 * Holds a train's definition as a handle that may fail to resolve, and derives its name and trip
 * modifiers from it on demand. Both check the handle before following it, so a train whose
 * definition is gone still loads, saves and can be sold. The setters mark the model dirty, while
 * loading fills the fields directly.
 */
#include "game/model/saved/QVTrainModel.h"

#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTaskModifierDefModel.h"
#include "platform/foundation/Format.h"

void QVTrainModel::setTrainDef(const LDefinitionProxy<QVTrainDef>& trainDef)
{
    m_trainDef = trainDef;
    markDirty();
}

void QVTrainModel::setSoftCurrencySellPrice(int32_t price)
{
    m_softCurrencySellPrice = price;
    markDirty();
}

std::string QVTrainModel::name() const
{
    // A train whose definition left the content shows no name.
    if (!m_trainDef.hasValidGameDefinition())
        return {};
    return m_trainDef->storeDisplayName();
}

Ref<QVPetModel> QVTrainModel::passenger() const
{
    // The lookup goes through QVSaveGame's local stable by this train's object id. Without a
    // stable the train counts as free, which is also how firstAvailableTrack and sellTrainOnTrack
    // then see it.
    Ref<QVPetStableModel> stable = QVSaveGame::localStable();
    return stable ? stable->petForTrain(objectId()) : Ref<QVPetModel>();
}

std::vector<Ref<QVPersistableGameModel>> QVTrainModel::generateTaskModifiers() const
{
    // A train or modifier gone from the content gives trips no bonus rather than failing them.
    if (!m_trainDef.hasValidGameDefinition())
        return {};
    Ref<QVTrainDef> train = m_trainDef.get();
    // There are two handles to follow, train and then modifier, and each needs its own check
    // before it is dereferenced.
    if (!train->taskModifierDef().hasValidGameDefinition())
        return {};
    return { QVTaskModifierDefModel::createForTaskDef(*train->taskModifierDef().get()) };
}

void QVTrainModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVArrayObjectModel::initUsingLoader(loader);
    const platform::Value& defId = loader.stringForKey("defid");
    // An absent, non-text or empty entry gives an empty handle instead of a lookup of an empty
    // identifier.
    m_trainDef = defId.isString() && !defId.stringValue().empty()
        ? LDefinitionProxy<QVTrainDef>::forIdentifier(defId.stringValue())
        : LDefinitionProxy<QVTrainDef>();
    const platform::Value& price = loader.numberForKey("sell_price");
    m_softCurrencySellPrice = price.isNumber() ? price.intValue() : 0;
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVTrainModel::persist(LPersistableObjectArchiver& archiver)
{
    QVArrayObjectModel::persist(archiver);
    // With no "defid" written, the next load gives back an empty handle.
    if (m_trainDef)
        archiver.setText_forKey(m_trainDef.definitionIdentifier(), "defid");
    archiver.setNumber_forKey(platform::Value(m_softCurrencySellPrice), "sell_price");
    m_keptRecord.persist(archiver);
}

void QVTrainModel::didDeserialize(int pass)
{
    QVArrayObjectModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVTrainModel::description() const
{
    return platform::stringWithFormat("<QVTrainModel id=%lld def=%@ sell_price=%d>", (long long)objectId(),
        m_trainDef.definitionIdentifier(), m_softCurrencySellPrice);
}
