#pragma once

// A model that keeps the entries of its record that its class does not read (see
// QVKeptRecord), on top of a model base that reads and writes its own keys. The
// base names its keys in `ownPersistedKeys()`.

#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <string>

template <typename Base> class QVRecordKeepingModel : public Base {
public:
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        Base::initUsingLoader(loader);
        m_keptRecord.load(loader, Base::ownPersistedKeys());
    }
    void persist(LPersistableObjectArchiver& archiver) override
    {
        Base::persist(archiver);
        m_keptRecord.persist(archiver);
    }
    void didDeserialize(int pass) override
    {
        Base::didDeserialize(pass);
        m_keptRecord.forwardDidDeserialize(pass);
    }

    // "<QVTown town_id=1000 buildings=[1]>": the persisted name and the kept entries.
    std::string description() const override
    {
        return m_keptRecord.describeAs(this->persistableClass().classNameToPersist);
    }

    QVKeptRecord& keptRecord() { return m_keptRecord; }
    const QVKeptRecord& keptRecord() const { return m_keptRecord; }

private:
    QVKeptRecord m_keptRecord;
};
