/*
 * Gives an array element its id and carries it through save and load as a long long under
 * "objectId", so the number read back is the one the array assigned.
 */
#include "game/model/saved/QVArrayObjectModel.h"

Ref<QVArrayObjectModel> QVArrayObjectModel::initWithId(int64_t objectId)
{
    Ref<QVArrayObjectModel> model = makeRef<QVArrayObjectModel>();
    model->m_objectId = objectId;
    return model;
}

void QVArrayObjectModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_objectId = loader.numberForKey("objectId").longLongValue();
}

void QVArrayObjectModel::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_objectId)), "objectId");
    QVPersistableGameModel::persist(archiver);
}
