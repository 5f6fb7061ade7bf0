#pragma once

// An element of a QVArrayModel: a model with an id unique within its array.

#include "game/model/saved/QVPersistableGameModel.h"

class QVArrayObjectModel : public QVPersistableGameModel {
public:
    QVArrayObjectModel() = default;
    static Ref<QVArrayObjectModel> initWithId(int64_t objectId);

    int64_t objectId() const { return m_objectId; }
    void setObjectId(int64_t objectId) { m_objectId = objectId; }

    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "objectId" };
        return keys;
    }

private:
    int64_t m_objectId = 0;
};
