#pragma once

// The base of every object of the saved game. A model writes its fields into an
// archive dictionary, is rebuilt by the loader under its persisted name, and tells
// the saved game when it changes (markDirty). Records of an older model version are
// migrated in two steps: the class's patch functions rewrite the stored record
// inside the loader, and patch data they leave under "__patch_model_to_m<N>__" is
// applied in post-load pass 0, once the whole game (other models included) exists.
//
//     class QVFlags : public QVPersistableGameModel {
//         QV_PERSISTABLE_CLASS(QVFlags)
//     public:
//         static std::string classNameToPersist() { return "QVFlags"; }
//         void initUsingLoader(LPersistableObjectLoader& loader) override;
//         void persist(LPersistableObjectArchiver& archiver) override;
//     };

#include "base/core/LPersistableObject.h"
#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/LPersistableObjectLoader.h"
#include "base/core/NSObjectLNotifications.h"
#include "base/network/QVDataSetModel.h"
#include "game/model/saved/QVGameModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QVPersistableGameModel;

// A persisted model class: its loader record and a plain factory (what arrays use to
// make new elements).
struct QVModelClass {
    const LPersistableClass* persisted = nullptr;
    std::function<Ref<QVPersistableGameModel>()> make;
    const std::string& name() const { return persisted->classNameToPersist; }
};

class QVPersistableGameModel : public QVGameModel, public LPersistableObject, public QVDataSetModel {
public:
    static constexpr uint32_t kModelVersion = 3;
    static constexpr std::string_view kMarkedDirtyEvent = "qv_game_model_marked_dirty";

    // Persistence of the class
    static std::string classNameToPersist(); // the base has no name: raises
    static uint32_t versionToPersist() { return kModelVersion; }
    static LPersistablePatchTable patchers() { return LPersistablePatchTable(kModelVersion); }
    [[noreturn]] static void throwProtocolException(std::string_view className);
    const LPersistableClass& persistableClass() const override;

    // Registration with the loader (and the model factories), in the order given.
    template <typename... Models> static void registerClasses() { (registerClass(modelClass<Models>()), ...); }
    template <typename T> static const QVModelClass& modelClass();
    static void registerClass(const QVModelClass& cls);
    static const QVModelClass* modelClassNamed(std::string_view name);

    // Persistence of an object: the base writes nothing and reads only patch data.
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    // The keys this class reads and writes itself (none for the base).
    static std::span<const std::string_view> ownPersistedKeys() { return {}; }
    void cacheModelPatchers(LPersistableObjectLoader& loader);
    // Index 0 to 2: the patch data that leads to model version index + 1.
    virtual void applyModelPatch_forModelVersion(const platform::Value& patchData, int versionIndex);
    // Post-load passes: 0 (patch data), then 1 (each model's own work). Subclasses call
    // the base first.
    virtual void didDeserialize(int pass);
    bool hasModelPatchers() const { return m_modelPatchers.has_value(); }

    // Change tracking: marks the saved game in use and this model, then posts
    // "qv_game_model_marked_dirty" with this model.
    void markDirty();
    void markClean() { m_isDirty = false; }
    bool isDirty() const { return m_isDirty; }
    void setIsDirty(bool dirty) { m_isDirty = dirty; }

    // Observers of this model's dirty marks (called with the coalesced event or directly).
    template <typename T, typename C, typename M> void addModelObserver_selector(T& observer, M C::*method)
    {
        NSObject::addLObserver_selector_name(*this, observer, method, kMarkedDirtyEvent);
    }
    void removeModelObserver(platform::Object& observer);

    // The server revision this copy is based on (meaningful on the saved game only).
    int64_t storageRevision() const override { return m_storageRevision; }
    void setStorageRevision(int64_t revision) { m_storageRevision = revision; }
    void incrementStorageRevision() { ++m_storageRevision; }

    // When set, the data-set request sends the model's key with an empty value.
    bool markForDeletion() const { return m_markForDeletion; }
    void setMarkForDeletion(bool mark) { m_markForDeletion = mark; }
    bool isMarkedForDeletion() const override { return m_markForDeletion; }

private:
    bool m_isDirty = false;
    int64_t m_storageRevision = 0;
    std::optional<std::map<int, platform::Value>> m_modelPatchers;
    bool m_markForDeletion = false;
};

template <typename T> const QVModelClass& QVPersistableGameModel::modelClass()
{
    static const QVModelClass cls { &LPersistableClass::of<T>(),
        [] { return Ref<QVPersistableGameModel>(makeRef<T>()); } };
    return cls;
}
