#pragma once

// An ordered, persisted list of identified models of one class. Ids start at 100,
// only grow, and are never handed out twice (removing an element keeps the counter).

#include "game/model/saved/QVArrayObjectModel.h"

#include <vector>

class QVArrayModel : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVArrayModel)
public:
    static constexpr int64_t kFirstObjectId = 100;

    static std::string classNameToPersist() { return "QVArrayModel"; }

    QVArrayModel() = default;
    static Ref<QVArrayModel> initWithObjectClass(const QVModelClass& objectClass);
    template <typename T> static Ref<QVArrayModel> initWithObjectClass()
    {
        return initWithObjectClass(modelClass<T>());
    }

    // Elements
    Ref<QVArrayObjectModel> createObject();
    void addObject(QVArrayObjectModel& object);
    Ref<QVArrayObjectModel> objectForId(int64_t objectId) const;
    void removeObject(const QVArrayObjectModel& object);
    const std::vector<Ref<QVArrayObjectModel>>& array() const { return m_array; }

    int64_t nextObjectId() const { return m_nextObjectId; }
    // None when the stored class name is not registered.
    const QVModelClass* objectModelClass() const { return m_objectClass; } // "objectClass" is the runtime class

    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;

private:
    std::vector<Ref<QVArrayObjectModel>> m_array;
    int64_t m_nextObjectId = 0;
    const QVModelClass* m_objectClass = nullptr;
    std::string m_objectClassName; // as stored, kept even when not registered
};
