#pragma once

// The shared texture catalog: the catalog files added since the last purge,
// merged so that a later file's frame, texture or texture list replaces an
// earlier one of the same name. Every record in the maps lies inside the bytes
// of a file the catalog keeps.
//
// Texture names are also the resource names textures load from, so a file whose
// texture names leave the texture folders ("textures/", "textures-hd/") is
// refused as a whole.

#include "view/world/textures/LTTextureCatalogFile.h"

class LTTextureCatalog : public platform::Object {
public:
    // The one registered with platform::Services as the engine's frame lookup (made and
    // registered when there is none), so the registry's reset empties both together.
    static Ref<LTTextureCatalog> sharedCatalog();
    // The data reset and tests start from an empty catalog.
    static void resetSharedCatalog();
    // For the engine: textures and frames load lazily, so there is nothing to do.
    void loadAllTexturesAndSpriteFrames();

    // Adding files
    platform::Expected<void> addEntriesFromData(std::vector<uint8_t> data);
    platform::Expected<void> addEntriesFromFile(const std::filesystem::path& path);
    void mergeDataFromCatalogFile(LTTextureCatalogFile& file);
    bool hasEntries() const { return m_catalogFile != nullptr; }
    const Ref<LTTextureCatalogFile>& catalogFile() const { return m_catalogFile; }
    void setCatalogFile(const Ref<LTTextureCatalogFile>& file) { m_catalogFile = file; }
    void purgeCachedData();

    // Lookups: none (null) when the catalog lacks the name.
    const LTSpriteFrameRecord* spriteFrameRecordForKey(const std::string& frameName) const;
    const LTTextureDesc* textureDescriptionForKey(const std::string& textureName) const;
    const std::vector<const LTSpriteFrameRecord*>* spriteFrameRecordsForTextureName(
        const std::string& textureName) const;
    // The non-throwing existence check for fallback paths.
    bool hasSpriteFrameForKey(const std::string& frameName) const { return spriteFrameRecordForKey(frameName); }

    // Names, resolved in the file that holds the record.
    std::string nameForSpriteFrameRecord(const LTSpriteFrameRecord* record) const;
    std::string textureNameForSpriteFrame(const LTSpriteFrameRecord* record) const;
    std::string textureNameForTextureDesc(const LTTextureDesc* desc) const;
    // Empty when the catalog lacks the frame.
    std::string textureNameForSpriteKey(const std::string& frameName) const;

    // The merged maps
    const LTSpriteFrameMap& spriteFramesByName() const { return m_spriteFramesByName; }
    const LTTextureMap& textureDescriptionsByName() const { return m_textureDescriptionsByName; }
    const LTTextureFrameMap& spriteFramesByTextureName() const { return m_spriteFramesByTextureName; }
    size_t fileCount() const { return m_files.size(); }

    // Whether a catalog texture name may be opened: a relative path inside one of
    // the texture folders, without "." or ".." steps, in plain printable ASCII.
    static bool isLoadableTextureName(const std::string& name);

private:
    const LTTextureCatalogFile& fileHolding(const void* record) const;
    void releaseFilesNoLongerReferenced();

    LTSpriteFrameMap m_spriteFramesByName;
    LTTextureMap m_textureDescriptionsByName;
    LTTextureFrameMap m_spriteFramesByTextureName;
    Ref<LTTextureCatalogFile> m_catalogFile;
    std::vector<Ref<LTTextureCatalogFile>> m_files;
};
