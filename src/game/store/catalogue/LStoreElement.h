#pragma once

// The base of every element of the store catalogue: an identifier and the catalogue
// it belongs to (not owned: the catalogue owns its elements). Elements are made from
// the records of the store data, one record each, by key-value loading.

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>

class LStore;

class LStoreElement : public platform::Object {
    QV_DECLARE_CLASS(LStoreElement)
public:
    // Makes the element of a record's kind ("item", "currency_pack", ...), loads the
    // record into it and files it in the catalogue. None, with a log line naming the
    // record, when the record is not one the catalogue can use.
    static Ref<LStoreElement> elementWithStore_archiveDictionary(LStore& store, const platform::Value& record);
    // The element class of a kind, in either spelling ("currencyPack", "currency_pack");
    // null for anything but the seven kinds.
    static const platform::Class* storeClassForKey(const std::string& kind);
    // The kind's name in texts: the class name without "LStore", lower-cased ("promotion").
    static std::string archiveKeyForClass(const platform::Class& cls);
    std::string archiveKey() const { return archiveKeyForClass(*objectClass()); }

    // Sets the catalogue first, then loads the record's keys ("class" is the
    // catalogue's, not the element's). False when the record was refused.
    bool initWithStore_archiveInfo(LStore& store, const platform::Value& record);

    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier);

    // None once the catalogue is gone.
    Ref<LStore> store() const;
    void setStore(LStore* store);

    std::string description() const override;

protected:
    // Called after the identifier changed.
    virtual void didSetIdentifier() { }
    // Called once the record's keys are loaded, before the catalogue's adder runs.
    virtual void didLoadArchiveInfo() { }

private:
    std::string m_identifier;
    Weak<LStore> m_store;
};
