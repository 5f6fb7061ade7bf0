#pragma once

// Turns an object graph of the saved game into a tree of plain values: numbers,
// texts, arrays and dictionaries, each persistable object becoming the dictionary
// its persist() writes plus "__class__" and "__version__". Anything else in the
// graph (a date, data, null, an object that is not persistable) is a programming
// error of the persisting class: "Unsupported value type: <class>".

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class JSONStream;
}

class LPersistableObjectArchiver : public platform::Object {
public:
    // The archive tree of a value (a persistable object, or a number, text, array
    // or dictionary that may hold such objects).
    static platform::Value persist(const platform::Value& root);
    // The same; the result also becomes this archiver's held value.
    platform::Value persistRootObject(const platform::Value& root);
    // The compact JSON text of the archive tree, exactly as toJSON(persist(root)), but
    // written while the objects persist themselves: a big saved game is not built
    // twice, once as a tree and once as text.
    static std::string persistJSON(const platform::Value& root);

    // Writing fields (inside an object's persist()). The converting setters store
    // the archive tree of the value; a missing value is an error.
    void setObject_forKey(const platform::Value& value, std::string_view key);
    // A missing value with `required` false writes nothing: the key stays absent.
    void setObject_forKey_required(const platform::Value& value, std::string_view key, bool required);
    void setArray_forKey(const platform::Value& value, std::string_view key);
    void setDictionary_forKey(const platform::Value& value, std::string_view key);
    template <typename T> void setArray_forKey(const std::vector<Ref<T>>& objects, std::string_view key)
    {
        if (m_stream) {
            // Written straight from the objects, without an array of them first.
            beginStreamedArray(key);
            for (const Ref<T>& object : objects)
                streamArrayItem(object);
            endStreamedArray();
            return;
        }
        std::vector<platform::Value> items(objects.begin(), objects.end());
        setArray_forKey(platform::Value::array(std::move(items)), key);
    }
    // Stored as they are, without conversion; the value must be present.
    void setNumber_forKey(const platform::Value& number, std::string_view key);
    void setString_forKey(const platform::Value& text, std::string_view key);
    // The same for a text held elsewhere, without making a Value of it while writing JSON.
    void setText_forKey(std::string_view text, std::string_view key);

    // What the object has written so far (after persistRootObject: the root's tree);
    // nothing while it writes JSON text.
    const platform::Value& dict() const { return m_dict; }

private:
    void storeArchived(const platform::Value& value, std::string_view key);
    // The archive tree of a value; `changed` is set when it differs from the value.
    static platform::Value archive(const platform::Value& value, bool& changed);
    static platform::Value archiveObject(const Ref<platform::Object>& object);
    // The same, written to a JSON stream.
    static void streamArchived(const platform::Value& value, platform::JSONStream& out);
    static void streamObject(const Ref<platform::Object>& object, platform::JSONStream& out);
    void streamKey(std::string_view key);
    void beginStreamedArray(std::string_view key);
    void streamArrayItem(const Ref<platform::Object>& object);
    void endStreamedArray();

    platform::Value m_dict;
    platform::JSONStream* m_stream = nullptr; // set while an object writes JSON text
    std::vector<uint64_t> m_streamedKeys; // fingerprints of the keys it has written
    uint64_t m_streamedKeyBits = 0; // one bit per fingerprint
};
