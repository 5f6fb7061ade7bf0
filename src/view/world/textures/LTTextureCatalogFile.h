#pragma once

// One texture catalog file in memory: its bytes and the parsed view over them.

#include "platform/foundation/Object.h"
#include "view/world/textures/LTCatalogFile.h"

#include <filesystem>

class LTTextureCatalogFile : public platform::Object {
public:
    // Creation: the bytes are kept with the object; a damaged file is refused.
    static platform::Expected<Ref<LTTextureCatalogFile>> fileWithData(std::vector<uint8_t> data);
    static platform::Expected<Ref<LTTextureCatalogFile>> fileWithContentsOfFile(const std::filesystem::path& path);

    // Maps of this file (built anew on each call)
    LTSpriteFrameMap spriteFramesByName() const;
    LTTextureMap textureDescriptions() const;
    LTTextureFrameMap spriteFramesByTextureName() const;

    // Names; an index or record must belong to this file.
    std::string stringAtIndex(uint32_t index) const;
    std::string textureNameForSpriteFrame(const LTSpriteFrameRecord* record) const;
    std::string textureNameForTextureDesc(const LTTextureDesc* desc) const;
    std::string nameForSpriteFrameRecord(const LTSpriteFrameRecord* record) const;
    // Whether the record or description lies inside this file's bytes.
    bool holds(const void* record) const;
    const LTCatalogFile& frames() const { return *m_frames; }

private:
    std::vector<uint8_t> m_data;
    LTCatalogFilePtr m_frames;
};
