#pragma once

// The sample content pack: reads the sources under a content folder and writes the
// packed files. Every mistake in the sources (bad JSON, a record without type or
// identifier, a record or key given twice) is an error naming the file; nothing is
// written then.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ContentPack {
public:
    // Reads definitions/*.json, strings/<LANG>/*.json and, when present, the store
    // data store/store.json (an array of store records).
    static platform::Expected<ContentPack> read(const std::filesystem::path& contentDir);

    // Writes "GameplayResources.json.gz", "strings_<LANG>.json.gz" and the pet rig set
    // and graphics info ("pets.rigAnimSet.gz", "pets_gfx_info.json.gz"), and the store data
    // "StoreResources.json.gz" when the sources have one, and each list of places/ as
    // "<name>.json.gz", into the folder
    // (created when missing); returns the names written. `onWritten` hears of each file
    // as it is done (fileCount() of them), for progress.
    platform::Expected<std::vector<std::string>> write(
        const std::filesystem::path& outDir, const std::function<void(const std::string&)>& onWritten = {}) const;
    size_t fileCount() const
    {
        return 1 + m_strings.size() + kRigFileCount + (m_store.isNull() ? 0 : 1) + m_placeLists.size();
    }

    const platform::Value& definitions() const { return m_definitions; }
    // Null when the sources have no store data.
    const platform::Value& storeRecords() const { return m_store; }
    size_t stringLanguageCount() const { return m_strings.size(); }

private:
    static constexpr size_t kRigFileCount = 2;

    struct Language {
        std::string code;
        platform::Value strings;
    };

    platform::Value m_definitions = platform::Value::array();
    std::vector<Language> m_strings;
    platform::Value m_store;
    // The lists of places/*.json ("CityList", "FakeLocationList"), each written as <name>.json.gz.
    std::vector<std::pair<std::string, platform::Value>> m_placeLists;
};
