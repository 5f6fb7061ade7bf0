/*
 * Merges catalog files into three maps, from frame name, texture name and texture to its frames,
 * and answers lookups from them. A file passes through parsing and a check of its texture names
 * before it touches the maps; then it is kept, merged, and older files that no map entry points
 * into are let go. The maps hold bare pointers into the files' bytes, so the list of kept files is
 * what keeps lookup results alive. Turning a record back into a name goes the other way: the file
 * holding the address is found first and asked for the string.
 */
#include "view/world/textures/LTTextureCatalog.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "view/engine/sprites/CCSpriteFrameCatalogServices.h"
#include "view/world/textures/LTSpriteFrame.h"

namespace {

// A catalog of 4096 frames is well under a megabyte; anything far larger is not one.
constexpr size_t kLTTextureCatalogMaxFileBytes = 64u << 20;

// An empty step comes from a doubled or trailing slash, so those paths are refused along with the
// dot steps.
bool ltTextureNameStepIsPlain(std::string_view step)
{
    return !step.empty() && step != "." && step != "..";
}

} // namespace

Ref<LTTextureCatalog> LTTextureCatalog::sharedCatalog()
{
    // The shared catalog lives in the registry, held by the engine's frame lookup.
    Ref<CCSpriteFrameCatalogServices> registered = platform::Services::registered<CCSpriteFrameCatalogServices>();
    // If another kind of service is registered, the cast fails and the registration below replaces
    // it with one that holds a new, empty catalog.
    if (auto* services = dynamic_cast<LTSpriteFrameCatalogServices*>(registered.get())) {
        return services->catalog();
    }
    Ref<LTTextureCatalog> shared = makeRef<LTTextureCatalog>();
    platform::Services::set<CCSpriteFrameCatalogServices>(makeRef<LTSpriteFrameCatalogServices>(shared));
    return shared;
}

void LTTextureCatalog::resetSharedCatalog()
{
    // The next sharedCatalog call makes an empty catalog. Code that still holds a reference to the
    // old one keeps using the old data.
    platform::Services::remove<CCSpriteFrameCatalogServices>();
}

void LTTextureCatalog::loadAllTexturesAndSpriteFrames()
{
    // Nothing up front: a texture and all its frames load with the first lookup of one
    // of them (LTSpriteFrame::spriteFrameNamed).
}

bool LTTextureCatalog::isLoadableTextureName(const std::string& name)
{
    std::string_view rest;
    if (name.starts_with("textures/")) {
        // 9 and 12 are the lengths of the two prefixes, so the walk below starts right after the
        // folder's slash.
        rest = std::string_view(name).substr(9);
    } else if (name.starts_with("textures-hd/")) {
        rest = std::string_view(name).substr(12);
    } else {
        return false;
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7E || c == '\\') {
            return false;
        }
    }
    // Takes one step per turn. "textures/ui/a" yields "ui" and "a" and passes; "textures/ui//a"
    // yields an empty second step and fails, as does "textures/" with nothing after the folder. On
    // the last step find gives npos, and substr(0, npos) is the whole remainder.
    while (true) {
        const size_t slash = rest.find('/');
        if (!ltTextureNameStepIsPlain(rest.substr(0, slash))) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        rest = rest.substr(slash + 1);
    }
}

platform::Expected<void> LTTextureCatalog::addEntriesFromData(std::vector<uint8_t> data)
{
    auto file = LTTextureCatalogFile::fileWithData(std::move(data));
    if (!file) {
        LLOG_ERROR(LogGroup::Textures, "texture catalog refused: %@", file.error().localizedDescription());
        return file.error();
    }
    // Every name is checked before anything is stored, so a refused file leaves the catalog
    // exactly as it was.
    for (const auto& [name, desc] : (*file)->textureDescriptions()) {
        if (!isLoadableTextureName(name)) {
            LLOG_ERROR(
                LogGroup::Textures, "texture catalog refused: texture name %@ is outside the texture folders", name);
            return platform::Error(LTCatalogErrorDomain, kLTCatalogErrorBadTextureName,
                platform::Value::dictionary({ { "NSLocalizedDescription",
                    platform::Value("Catalog texture name outside the texture folders: " + name) } }));
        }
    }
    // Set before the cleanup below, which spares the current file by this reference. The newest
    // file therefore stays even when it brought no entries.
    m_catalogFile = *file;
    m_files.push_back(*file);
    mergeDataFromCatalogFile(**file);
    releaseFilesNoLongerReferenced();
    return {};
}

platform::Expected<void> LTTextureCatalog::addEntriesFromFile(const std::filesystem::path& path)
{
    auto bytes = platform::readFile(path, kLTTextureCatalogMaxFileBytes);
    if (!bytes) {
        LLOG_ERROR(LogGroup::Textures, "texture catalog %@ could not be read: %@", path.string(),
            bytes.error().localizedDescription());
        return bytes.error();
    }
    return addEntriesFromData(std::move(*bytes));
}

// The lists per texture are replaced whole, while frames are replaced one by one. If an older file
// has frames a and b for a texture and a newer one has a alone, the texture's list becomes the
// newer [a], but b is still found by name and keeps the older file in memory.
void LTTextureCatalog::mergeDataFromCatalogFile(LTTextureCatalogFile& file)
{
    // A later file wins: insert_or_assign, and whole texture lists are replaced.
    for (auto& [name, record] : file.spriteFramesByName()) {
        m_spriteFramesByName.insert_or_assign(name, record);
    }
    for (auto& [name, desc] : file.textureDescriptions()) {
        m_textureDescriptionsByName.insert_or_assign(name, desc);
    }
    for (auto& [name, records] : file.spriteFramesByTextureName()) {
        m_spriteFramesByTextureName.insert_or_assign(name, std::move(records));
    }
}

void LTTextureCatalog::releaseFilesNoLongerReferenced()
{
    // The loading step adds its folder's catalog again on every run: a file whose
    // every entry a later file replaced would otherwise stay in memory for good.
    std::erase_if(m_files, [this](const Ref<LTTextureCatalogFile>& file) {
        if (file == m_catalogFile) {
            return false;
        }
        // All three maps have to be searched, because a file may be reachable through just one of
        // them. Dropping it then would leave that map with pointers into freed bytes.
        for (const auto& [name, record] : m_spriteFramesByName) {
            if (file->holds(record)) {
                return false;
            }
        }
        for (const auto& [name, desc] : m_textureDescriptionsByName) {
            if (file->holds(desc)) {
                return false;
            }
        }
        for (const auto& [name, records] : m_spriteFramesByTextureName) {
            for (const LTSpriteFrameRecord* record : records) {
                if (file->holds(record)) {
                    return false;
                }
            }
        }
        return true;
    });
}

// The maps go before the files, so no map entry outlives the bytes it points into. Record pointers
// that callers kept from earlier lookups are not valid after this.
void LTTextureCatalog::purgeCachedData()
{
    m_spriteFramesByName.clear();
    m_textureDescriptionsByName.clear();
    m_spriteFramesByTextureName.clear();
    m_catalogFile = nullptr;
    m_files.clear();
}

// The result points into a catalog file and lasts as long as the catalog keeps that file. Adding a
// file that replaces the entry can end its life, so look it up again after a change.
const LTSpriteFrameRecord* LTTextureCatalog::spriteFrameRecordForKey(const std::string& frameName) const
{
    auto it = m_spriteFramesByName.find(frameName);
    return it == m_spriteFramesByName.end() ? nullptr : it->second;
}

const LTTextureDesc* LTTextureCatalog::textureDescriptionForKey(const std::string& textureName) const
{
    auto it = m_textureDescriptionsByName.find(textureName);
    return it == m_textureDescriptionsByName.end() ? nullptr : it->second;
}

// Points at the list inside the map: a later file with the same texture changes the list in place,
// and a purge destroys it.
const std::vector<const LTSpriteFrameRecord*>* LTTextureCatalog::spriteFrameRecordsForTextureName(
    const std::string& textureName) const
{
    auto it = m_spriteFramesByTextureName.find(textureName);
    return it == m_spriteFramesByTextureName.end() ? nullptr : &it->second;
}

const LTTextureCatalogFile& LTTextureCatalog::fileHolding(const void* record) const
{
    // Ownership is decided by address alone. The index inside a record counts in its own file's
    // string table, so using it with another file would give an unrelated name.
    for (const Ref<LTTextureCatalogFile>& file : m_files) {
        if (file->holds(record)) {
            return *file;
        }
    }
    QV_ASSERT(false, "catalog record of no file the catalog holds");
    return *m_files.front();
}

std::string LTTextureCatalog::nameForSpriteFrameRecord(const LTSpriteFrameRecord* record) const
{
    return fileHolding(record).nameForSpriteFrameRecord(record);
}

std::string LTTextureCatalog::textureNameForSpriteFrame(const LTSpriteFrameRecord* record) const
{
    return fileHolding(record).textureNameForSpriteFrame(record);
}

std::string LTTextureCatalog::textureNameForTextureDesc(const LTTextureDesc* desc) const
{
    return fileHolding(desc).textureNameForTextureDesc(desc);
}

std::string LTTextureCatalog::textureNameForSpriteKey(const std::string& frameName) const
{
    const LTSpriteFrameRecord* record = spriteFrameRecordForKey(frameName);
    // The empty string for an unknown frame also spares the name lookup a null record, which no
    // file holds.
    return record ? textureNameForSpriteFrame(record) : std::string();
}
