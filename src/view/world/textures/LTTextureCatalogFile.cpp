/*
 * Holds a catalog file's bytes together with the parsed view that points into them, so both live
 * and die as one object. Creation takes over the buffer and parses it in place; the map calls then
 * build fresh containers whose records still point into that buffer. The name calls first assert
 * that a record lies in this buffer, then follow its index to the string table.
 */
#include "view/world/textures/LTTextureCatalogFile.h"

#include "platform/foundation/FileUtil.h"

namespace {

// A catalog of 4096 frames is well under a megabyte; anything far larger is not one.
constexpr size_t kLTCatalogFileReadMaxBytes = 64u << 20;

} // namespace

platform::Expected<Ref<LTTextureCatalogFile>> LTTextureCatalogFile::fileWithData(std::vector<uint8_t> data)
{
    Ref<LTTextureCatalogFile> file = makeRef<LTTextureCatalogFile>();
    // The bytes move into the object before parsing, because the parser makes no copy and its
    // result refers to this very buffer. m_data must not be resized or replaced afterwards. When
    // parsing fails, the half-made object and the bytes go away with the returned error.
    file->m_data = std::move(data);
    auto parsed = LTFramesFileCreateWithBytesNoCopy(file->m_data.data(), file->m_data.size());
    if (!parsed) {
        return parsed.error();
    }
    file->m_frames = std::move(*parsed);
    return file;
}

platform::Expected<Ref<LTTextureCatalogFile>> LTTextureCatalogFile::fileWithContentsOfFile(
    const std::filesystem::path& path)
{
    // A file above the size limit is meant to end here as a read error, before any parsing.
    auto bytes = platform::readFile(path, kLTCatalogFileReadMaxBytes);
    if (!bytes) {
        return bytes.error();
    }
    return fileWithData(std::move(*bytes));
}

LTSpriteFrameMap LTTextureCatalogFile::spriteFramesByName() const
{
    return LTFramesFileCreateSpriteFrameMap(*m_frames);
}

LTTextureMap LTTextureCatalogFile::textureDescriptions() const
{
    return LTFramesFileCreateTextureMap(*m_frames);
}

LTTextureFrameMap LTTextureCatalogFile::spriteFramesByTextureName() const
{
    return LTFramesFileCreateTextureFrameMap(*m_frames);
}

std::string LTTextureCatalogFile::stringAtIndex(uint32_t index) const
{
    QV_ASSERT(index < m_frames->strings.size(), "catalog string index out of range");
    // Returned as a string of its own, so the name stays usable after the file is released.
    return std::string(m_frames->strings[index]);
}

std::string LTTextureCatalogFile::textureNameForSpriteFrame(const LTSpriteFrameRecord* record) const
{
    QV_ASSERT(holds(record), "sprite frame record of another catalog file");
    // The reader checked the texture index of every record.
    return textureNameForTextureDesc(&m_frames->textures[LTSpriteFrameRecordGetTextureIndex(record)]);
}

std::string LTTextureCatalogFile::textureNameForTextureDesc(const LTTextureDesc* desc) const
{
    QV_ASSERT(holds(desc), "texture description of another catalog file");
    return stringAtIndex(LTTextureDescGetNameIndex(desc));
}

std::string LTTextureCatalogFile::nameForSpriteFrameRecord(const LTSpriteFrameRecord* record) const
{
    QV_ASSERT(holds(record), "sprite frame record of another catalog file");
    return stringAtIndex(LTSpriteFrameRecordGetNameIndex(record));
}

// Compares addresses and nothing else. The range is half open: with 0x200 bytes at 0x1000, 0x11FF
// is inside and 0x1200 is not. It does not tell whether the address is the start of a record.
bool LTTextureCatalogFile::holds(const void* record) const
{
    const auto* p = static_cast<const uint8_t*>(record);
    return p >= m_data.data() && p < m_data.data() + m_data.size();
}
