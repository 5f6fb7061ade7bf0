/*
 * Loads a folder of JSON sources into memory, checks them, and writes them out again as compressed
 * files. read() goes through definitions, store, places and strings in that order and stops at the
 * first mistake; write() turns what was gathered into files and adds the rig data, which comes
 * from code and not from the sources. Since read() creates no files, mistakes in the sources show
 * up before there is a pack to write. Source listings are sorted, so the same folder gives records
 * and files in the same order each time.
 */
#include "ContentPack.h"

#include "RigSample.h"

#include "base/core/LZip.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

platform::Error packError(const std::string& message)
{
    return platform::Error("ContentPackErrorDomain", 1,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

// The JSON files of a folder in name order.
std::vector<fs::path> jsonFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    // With the error_code form, a folder that cannot be opened gives an end iterator and so an
    // empty list. That is what makes "places" optional; read() itself turns an empty "definitions"
    // into an error.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

platform::Expected<platform::Value> readJSON(const fs::path& file)
{
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(file);
    if (!bytes)
        return packError(file.string() + ": " + bytes.error().localizedDescription());
    // The view points into the bytes just read, which stay alive until the function returns.
    platform::Expected<platform::Value> json
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!json)
        return packError(file.string() + ": " + json.error().localizedDescription());
    return std::move(*json);
}

// Serializes the value to JSON text and stores the compressed bytes. Both the packing and the
// writing step can fail, and either error is reported under the target file's path.
platform::Expected<void> writeGzipJSON(const fs::path& file, const platform::Value& value)
{
    std::string text = platform::toJSON(value);
    platform::Expected<std::vector<uint8_t>> packed
        = NSData::deflate(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!packed)
        return packError(file.string() + ": " + packed.error().localizedDescription());
    platform::Expected<void> written = platform::writeFileAtomically(file, *packed);
    if (!written)
        return packError(file.string() + ": " + written.error().localizedDescription());
    return {};
}

// The counterpart of writeGzipJSON for data that is already binary, such as the rig set; the bytes
// are packed as they are.
platform::Expected<void> writeGzipBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    platform::Expected<std::vector<uint8_t>> packed = NSData::deflate(std::span(bytes.data(), bytes.size()));
    if (!packed)
        return packError(file.string() + ": " + packed.error().localizedDescription());
    if (platform::Expected<void> written = platform::writeFileAtomically(file, *packed); !written)
        return packError(file.string() + ": " + written.error().localizedDescription());
    return {};
}

// The pet rig set and its graphics info (the bone parts' art is drawn with the other
// textures).
platform::Expected<void> writeRigContent(const fs::path& outDir, std::vector<std::string>& written)
{
    std::string error;
    std::vector<uint8_t> set = content::writeRigSet(content::samplePetRigSet(), error);
    // An empty result is the sign of failure here, with the reason left in the error text. It has
    // to be checked before packing, or an empty rig set would be written as if it were good.
    if (set.empty())
        return packError("pets.rigAnimSet.gz: " + error);
    if (platform::Expected<void> ok = writeGzipBytes(outDir / "pets.rigAnimSet.gz", set); !ok)
        return ok.error();
    // A name is added only after its file has been written, so the list never names a file that
    // failed.
    written.push_back("pets.rigAnimSet.gz");
    if (platform::Expected<void> ok = writeGzipJSON(outDir / "pets_gfx_info.json.gz", content::samplePetGfxInfo()); !ok)
        return ok.error();
    written.push_back("pets_gfx_info.json.gz");
    return {};
}

} // namespace

// Returns either a complete pack or the first error; the partly filled pack is dropped on an early
// return.
platform::Expected<ContentPack> ContentPack::read(const fs::path& contentDir)
{
    ContentPack pack;
    // Shared by all definition files, so a record repeated in another file is caught too.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<fs::path> definitionFiles = jsonFiles(contentDir / "definitions");
    if (definitionFiles.empty())
        return packError((contentDir / "definitions").string() + ": no definition sources");
    for (const fs::path& file : definitionFiles) {
        platform::Expected<platform::Value> records = readJSON(file);
        if (!records)
            return records.error();
        if (!records->isArray())
            return packError(file.string() + ": the root must be an array of records");
        for (size_t index = 0; index < records->size(); ++index) {
            const platform::Value& record = records->at(index);
            const platform::Value& type = record["def_type"];
            const platform::Value& identifier = record["def_identifier"];
            // Runs before the texts are used as a key below. The index in the message counts from
            // 0, so "record 0" is the first of the array.
            if (!record.isDictionary() || !type.isString() || !identifier.isString()
                || identifier.stringValue().empty())
                return packError(platform::stringWithFormat(
                    "%@: record %zu needs a text \"def_type\" and \"def_identifier\"", file.string(), index));
            // The key is type and identifier together: the same identifier under two types is
            // accepted, while the same pair a second time is an error.
            if (!seen.emplace(type.stringValue(), identifier.stringValue()).second)
                return packError(platform::stringWithFormat(
                    "%@: %@:%@ is defined twice", file.string(), type.stringValue(), identifier.stringValue()));
            pack.m_definitions.append(record);
        }
    }

    const fs::path storeFile = contentDir / "store" / "store.json";
    // Without the file m_store stays null, and both fileCount() and write() leave the store out.
    if (fs::exists(storeFile)) {
        platform::Expected<platform::Value> store = readJSON(storeFile);
        if (!store)
            return store.error();
        if (!store->isArray())
            return packError(storeFile.string() + ": the root must be an array of store records");
        pack.m_store = std::move(*store);
    }

    // The city list and the fake places: JSON arrays the game reads as resources.
    for (const fs::path& file : jsonFiles(contentDir / "places")) {
        platform::Expected<platform::Value> list = readJSON(file);
        if (!list)
            return list.error();
        if (!list->isArray())
            return packError(file.string() + ": the root must be an array");
        // The stem drops only the last extension: "CityList.json" is kept as "CityList" and
        // written as "CityList.json.gz".
        pack.m_placeLists.emplace_back(file.stem().string(), std::move(*list));
    }

    std::vector<fs::path> languages;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(contentDir / "strings", error))
        if (entry.is_directory())
            languages.push_back(entry.path());
    std::sort(languages.begin(), languages.end());
    for (const fs::path& folder : languages) {
        // The folder's name becomes the language code. A folder without JSON files still counts as
        // a language and yields a file with an empty dictionary.
        Language language { folder.filename().string(), platform::Value::dictionary() };
        for (const fs::path& file : jsonFiles(folder)) {
            platform::Expected<platform::Value> strings = readJSON(file);
            if (!strings)
                return strings.error();
            if (!strings->isDictionary())
                return packError(file.string() + ": the root must be an object of keys to texts");
            for (const platform::Value::Entry& entry : strings->dictionaryEntries()) {
                // Null is accepted beside text and is carried into the output as it is.
                if (!entry.value.isString() && !entry.value.isNull())
                    return packError(file.string() + ": the text of \"" + entry.key + "\" is not a text or null");
                // The files of one language are merged into one dictionary, so a key may appear in
                // only one of them. Other languages have their own dictionary and may use the same
                // key.
                if (language.strings.contains(entry.key))
                    return packError(file.string() + ": the key \"" + entry.key + "\" is given twice");
                language.strings.set(entry.key, entry.value);
            }
        }
        pack.m_strings.push_back(std::move(language));
    }
    return pack;
}

// The files written here must agree with fileCount(), which progress relies on: with two
// languages, a store and two place lists that is 1 + 2 + 2 + 1 + 2 = 8. A new output needs a
// change in both places. An error returns at once and leaves the files already written on disk.
platform::Expected<std::vector<std::string>> ContentPack::write(
    const fs::path& outDir, const std::function<void(const std::string&)>& onWritten) const
{
    std::error_code error;
    fs::create_directories(outDir, error);
    if (error)
        return packError(outDir.string() + ": " + error.message());
    std::vector<std::string> written;
    if (platform::Expected<void> ok = writeGzipJSON(outDir / "GameplayResources.json.gz", m_definitions); !ok)
        return ok.error();
    written.push_back("GameplayResources.json.gz");
    // Calling an empty std::function throws, and the callback is empty by default, hence this test
    // before each use.
    if (onWritten)
        onWritten(written.back());
    for (const Language& language : m_strings) {
        std::string name = "strings_" + language.code + ".json.gz";
        if (platform::Expected<void> ok = writeGzipJSON(outDir / name, language.strings); !ok)
            return ok.error();
        written.push_back(name);
        if (onWritten)
            onWritten(name);
    }
    if (!m_store.isNull()) {
        if (platform::Expected<void> ok = writeGzipJSON(outDir / "StoreResources.json.gz", m_store); !ok)
            return ok.error();
        written.push_back("StoreResources.json.gz");
        if (onWritten)
            onWritten(written.back());
    }
    for (const auto& [name, list] : m_placeLists) {
        std::string file = name + ".json.gz";
        if (platform::Expected<void> ok = writeGzipJSON(outDir / file, list); !ok)
            return ok.error();
        written.push_back(file);
        if (onWritten)
            onWritten(file);
    }
    // writeRigContent appends to the same list, so the length is noted first; the loop below then
    // reports just the names it added, once both rig files are done.
    const size_t before = written.size();
    if (platform::Expected<void> ok = writeRigContent(outDir, written); !ok)
        return ok.error();
    if (onWritten)
        for (size_t i = before; i < written.size(); ++i)
            onWritten(written[i]);
    return written;
}
