/*
 * Carries entries its model does not interpret from load to save. load filters the stored
 * dictionary and takes each remaining value from the loader, forwardDidDeserialize then walks
 * those values to reach the models inside, and persist writes them out.
 */
#include "game/model/saved/QVKeptRecord.h"

#include "game/model/saved/QVArrayModel.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <algorithm>

namespace {

bool isMarker(std::string_view key)
{
    // The prefix test covers patch data for every target version, whatever number follows.
    return key == "__class__" || key == "__version__" || key.starts_with("__patch_model_to_m");
}

void forward(const platform::Value& value, int pass)
{
    if (value.isObject()) {
        // Objects that are not persistable models are passed over.
        if (Ref<QVPersistableGameModel> model = value.objectAs<QVPersistableGameModel>()) {
            model->didDeserialize(pass);
            // Arrays do not pass their elements on; the owner does, as their full owners will.
            if (Ref<QVArrayModel> array = dynamicRefCast<QVArrayModel>(model)) {
                for (const Ref<QVArrayObjectModel>& element : array->array())
                    element->didDeserialize(pass);
            }
        }
        return;
    }
    // Recursion reaches models at any depth, such as a dictionary inside a list. Plain values end
    // it.
    if (value.isArray()) {
        for (const platform::Value& item : value.arrayItems())
            forward(item, pass);
    } else if (value.isDictionary()) {
        for (const platform::Value::Entry& entry : value.dictionaryEntries())
            forward(entry.value, pass);
    }
}

} // namespace

void QVKeptRecord::load(LPersistableObjectLoader& loader, std::span<const std::string_view> ownKeys)
{
    // Starting from a new dictionary means a second load replaces the first one's entries.
    m_entries = platform::Value::dictionary();
    for (const platform::Value::Entry& entry : loader.dictionary().dictionaryEntries()) {
        if (isMarker(entry.key) || std::find(ownKeys.begin(), ownKeys.end(), entry.key) != ownKeys.end())
            continue;
        // The value is asked of the loader, not copied from the raw entry, so that forward finds
        // rebuilt models in it.
        m_entries.set(entry.key, loader.objectForKey(entry.key));
    }
}

void QVKeptRecord::persist(LPersistableObjectArchiver& archiver) const
{
    for (const platform::Value::Entry& entry : m_entries.dictionaryEntries()) {
        // A key set to null therefore disappears from the next save.
        if (!entry.value.isNull())
            archiver.setObject_forKey(entry.value, entry.key);
    }
}

void QVKeptRecord::forwardDidDeserialize(int pass) const
{
    forward(m_entries, pass);
}

std::string QVKeptRecord::describeAs(const std::string& name) const
{
    std::string text = "<";
    text.append(name);
    for (const platform::Value::Entry& entry : m_entries.dictionaryEntries()) {
        text.append(" ").append(entry.key).append("=");
        // Lists print only their size, so three items under "pets" read pets=[3].
        if (entry.value.isArray())
            text.append("[").append(std::to_string(entry.value.size())).append("]");
        else if (entry.value.isObject())
            text.append("{...}");
        else
            text.append(entry.value.description());
    }
    text.append(">");
    return text;
}
