/*
 * Keeps a list of elements whose ids come from one counter, and carries the list, the counter and
 * the element class name through save and load. A fresh array gets its counter and class from
 * initWithObjectClass, a saved one from initUsingLoader. createObject depends on the class, while
 * addObject, lookup and removal do not. Changes to the list mark the model dirty.
 */
#include "game/model/saved/QVArrayModel.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>

Ref<QVArrayModel> QVArrayModel::initWithObjectClass(const QVModelClass& objectClass)
{
    Ref<QVArrayModel> model = makeRef<QVArrayModel>();
    model->m_array.reserve(16);
    model->m_nextObjectId = kFirstObjectId;
    model->m_objectClass = &objectClass;
    model->m_objectClassName = objectClass.name();
    return model;
}

Ref<QVArrayObjectModel> QVArrayModel::createObject()
{
    // The class is missing after a load whose stored name is not registered; elements can then
    // still be found and removed, but not created.
    QV_ASSERT(m_objectClass, "QVArrayModel: no element class to create (\"%@\")", m_objectClassName);
    Ref<QVArrayObjectModel> object = dynamicRefCast<QVArrayObjectModel>(m_objectClass->make());
    QV_ASSERT(object, "QVArrayModel: %@ is not an array element class", m_objectClassName);
    object->setObjectId(m_nextObjectId++);
    m_array.push_back(object);
    markDirty();
    return object;
}

void QVArrayModel::addObject(QVArrayObjectModel& object)
{
    // Whatever id the object brought with it is overwritten with the next one of this array.
    object.setObjectId(m_nextObjectId++);
    m_array.emplace_back(object);
    markDirty();
}

Ref<QVArrayObjectModel> QVArrayModel::objectForId(int64_t objectId) const
{
    for (const Ref<QVArrayObjectModel>& object : m_array) {
        if (object->objectId() == objectId)
            return object;
    }
    return {};
}

void QVArrayModel::removeObject(const QVArrayObjectModel& object)
{
    // Matches by address, not by id, so another object with the same id stays.
    std::erase_if(m_array, [&](const Ref<QVArrayObjectModel>& item) { return item.get() == &object; });
    markDirty();
}

void QVArrayModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    const platform::Value* items = loader.dictionary().find("array");
    // Makes room for at least 16: 3 saved elements reserve 16, 40 reserve 40, and a missing or
    // non-array entry counts as 0.
    m_array.reserve(std::max<size_t>(16, items && items->isArray() ? items->size() : 0));
    loader.forEachItemOfArrayForKey<QVArrayObjectModel>(
        "array", [&](Ref<QVArrayObjectModel> element) { m_array.push_back(std::move(element)); },
        [](const platform::Value& item) {
            LLOG_ERROR(LogGroup::SaveGame, "QVArrayModel: dropping an element that is not a model: %@", item);
        });
    m_nextObjectId = loader.numberForKey("nextObjectId").longLongValue();
    m_objectClassName = loader.stringForKey("objectClassName").stringValue();
    if (!m_objectClassName.empty() && LPersistableObjectLoader::classForName(m_objectClassName))
        m_objectClass = modelClassNamed(m_objectClassName);
}

void QVArrayModel::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setArray_forKey(m_array, "array");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_nextObjectId)), "nextObjectId");
    if (!m_objectClassName.empty())
        archiver.setText_forKey(m_objectClassName, "objectClassName");
    QVPersistableGameModel::persist(archiver);
}
