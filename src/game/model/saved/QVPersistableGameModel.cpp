#include "game/model/saved/QVPersistableGameModel.h"

#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <span>

namespace {

// Model factories by persisted name, beside the loader's own registry.
struct ModelClasses {
    std::mutex lock;
    std::map<std::string, const QVModelClass*, std::less<>> byName;
};

ModelClasses& modelClasses()
{
    static ModelClasses* classes = new ModelClasses;
    return *classes;
}

} // namespace

std::string QVPersistableGameModel::classNameToPersist()
{
    throwProtocolException("QVPersistableGameModel");
}

void QVPersistableGameModel::throwProtocolException(std::string_view className)
{
    throw platform::NamedException(platform::stringWithFormat("AbstractMethodError on object %@", className),
        "Sub classes of RQPersistableGameObject must implement LPersistableObject Protocol");
}

const LPersistableClass& QVPersistableGameModel::persistableClass() const
{
    throwProtocolException(platform::classOf(*this).name());
}

void QVPersistableGameModel::registerClass(const QVModelClass& cls)
{
    LPersistableObjectLoader::registerLoadableClass(*cls.persisted);
    ModelClasses& classes = modelClasses();
    std::lock_guard guard(classes.lock);
    classes.byName.insert_or_assign(cls.name(), &cls);
}

const QVModelClass* QVPersistableGameModel::modelClassNamed(std::string_view name)
{
    ModelClasses& classes = modelClasses();
    std::lock_guard guard(classes.lock);
    auto found = classes.byName.find(name);
    return found == classes.byName.end() ? nullptr : found->second;
}

void QVPersistableGameModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    cacheModelPatchers(loader);
}

void QVPersistableGameModel::persist(LPersistableObjectArchiver&)
{
}

void QVPersistableGameModel::cacheModelPatchers(LPersistableObjectLoader& loader)
{
    // Every model of a saved game passes here: the keys are made once, not per model.
    static const std::vector<std::string> patchKeys = [] {
        std::vector<std::string> keys;
        for (int target = 1; target <= int(kModelVersion); ++target)
            keys.push_back(platform::stringWithFormat("__patch_model_to_m%d__", target));
        return keys;
    }();
    // Nearly no model carries patch data. The keys differ only in their digit, so a
    // dictionary's key filter cannot tell them apart, and often not from a model's own
    // keys either: one pass over the keys' lengths, then their common start, answers for
    // all of them.
    constexpr std::string_view kPatchKeyStart = "__patch_model_to_m";
    static_assert(kModelVersion < 10, "the patch keys are all of one length");
    constexpr size_t kPatchKeyLength = kPatchKeyStart.size() + 3;
    std::span<const platform::Value::Entry> entries = loader.entries();
    if (std::none_of(entries.begin(), entries.end(), [&](const platform::Value::Entry& entry) {
            return entry.key.size() == kPatchKeyLength && entry.key.starts_with(kPatchKeyStart);
        }))
        return;
    for (int target = 1; target <= int(kModelVersion); ++target) {
        const std::string& key = patchKeys[size_t(target - 1)];
        if (!loader.dictionary().contains(key))
            continue;
        platform::Value data = loader.dictionaryForKey(key);
        if (data.isNull())
            continue;
        if (!m_modelPatchers)
            m_modelPatchers.emplace();
        (*m_modelPatchers)[target - 1] = std::move(data);
    }
}

void QVPersistableGameModel::applyModelPatch_forModelVersion(const platform::Value&, int)
{
}

void QVPersistableGameModel::didDeserialize(int pass)
{
    if (pass != 0 || !m_modelPatchers)
        return;
    // Taken first: a patch may mark models dirty or load further models.
    std::map<int, platform::Value> patchers = std::move(*m_modelPatchers);
    m_modelPatchers.reset();
    for (const auto& [index, data] : patchers)
        applyModelPatch_forModelVersion(data, index);
}

void QVPersistableGameModel::markDirty()
{
    if (Ref<QVSaveGame> saveGame = QVSaveGame::localSaveGame())
        saveGame->setIsDirty(true);
    m_isDirty = true;
    QVGameNotifications::notifyMarkedDirty(Ref<platform::Object>(*this));
}

void QVPersistableGameModel::removeModelObserver(platform::Object& observer)
{
    NSObject::removeLObserver_name(*this, observer, kMarkedDirtyEvent);
}
