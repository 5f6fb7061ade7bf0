/*
 * Parses a catalog in place and hands out a view only after the header, the record tables, the
 * strings and the indexes have passed their checks, in that order. Since creation has proved each
 * name and texture index, the map builders look up strings and textures without testing them
 * again. The accessors read fixed byte offsets inside a record, and the records in the maps point
 * into the caller's bytes, while the map keys are copies.
 */
#include "view/world/textures/LTCatalogFile.h"

#include "platform/foundation/Format.h"

#include <cstring>

namespace {

// Puts the value together from single bytes, low byte first, so neither alignment nor the host's
// byte order matters: 34 12 (hex) reads as 0x1234.
uint16_t ltCatalogReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t ltCatalogReadU32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

platform::Error ltCatalogError(LTCatalogErrorCode code, const std::string& message)
{
    platform::Value info = platform::Value::dictionary();
    info.set("NSLocalizedDescription", platform::Value(message));
    return platform::Error(LTCatalogErrorDomain, code, info);
}

// True when [offset, offset + count * size) lies inside length; 64-bit sums cannot wrap here.
bool ltCatalogTableFits(uint64_t offset, uint64_t count, uint64_t size, size_t length)
{
    // The offset is tested first so that the subtraction cannot wrap. With a length of 100, one
    // 8-byte entry at offset 92 fits exactly, and at 93 only 7 bytes remain and it is refused.
    return offset <= length && count * size <= uint64_t(length) - offset;
}

// The table starts with a u32 count and a u32 base, followed by 8-byte entries. The first u32 of
// an entry, added to the base and the table's own offset, gives the start of its string; the
// second is not read here.
platform::Expected<void> ltCatalogReadStrings(LTCatalogFile& file, uint32_t tableOffset)
{
    if (!ltCatalogTableFits(tableOffset, 1, 8, file.length)) {
        return ltCatalogError(kLTCatalogErrorTableOutOfRange, "Catalog string table lies outside the file");
    }
    const uint8_t* table = file.bytes + tableOffset;
    const uint32_t count = ltCatalogReadU32(table);
    const uint32_t base = ltCatalogReadU32(table + 4);
    // This must come before the reserve: it bounds the count by the file's length, so a huge count
    // in a short file is refused before memory is requested for it.
    if (!ltCatalogTableFits(uint64_t(tableOffset) + 8, count, 8, file.length)) {
        return ltCatalogError(kLTCatalogErrorTableOutOfRange, "Catalog string table runs past the end of the file");
    }
    file.stringTable = table;
    file.strings.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Summed in 64 bits, as three u32 values could wrap to a small, wrongly accepted start. A
        // table at 28 with base 24 and entry offset 5 gives 57.
        const uint64_t start = uint64_t(tableOffset) + base + ltCatalogReadU32(table + 8 + 8 * uint64_t(i));
        if (start >= file.length) {
            return ltCatalogError(kLTCatalogErrorStringOutOfRange,
                platform::stringWithFormat("Catalog string %u starts outside the file", i));
        }
        // The search stops at the end of the file, so a last string without its zero byte is an
        // error and not a read past the bytes.
        const void* end = std::memchr(file.bytes + start, 0, file.length - start);
        if (!end) {
            return ltCatalogError(
                kLTCatalogErrorStringOutOfRange, platform::stringWithFormat("Catalog string %u has no end", i));
        }
        const char* text = reinterpret_cast<const char*>(file.bytes + start);
        file.strings.emplace_back(text, size_t(static_cast<const char*>(end) - text));
    }
    return {};
}

// Needs file.strings filled, because its size is the limit for name indexes. An index equal to the
// count is already out of range.
platform::Expected<void> ltCatalogCheckIndexes(const LTCatalogFile& file)
{
    const size_t stringCount = file.strings.size();
    for (uint16_t i = 0; i < file.frameCount; ++i) {
        const LTSpriteFrameRecord* record = &file.frames[i];
        if (LTSpriteFrameRecordGetNameIndex(record) >= stringCount
            || LTSpriteFrameRecordGetTextureIndex(record) >= file.textureCount) {
            return ltCatalogError(kLTCatalogErrorIndexOutOfRange,
                platform::stringWithFormat("Catalog frame record %u names a string or texture that does not exist", i));
        }
    }
    for (uint16_t i = 0; i < file.textureCount; ++i) {
        if (LTTextureDescGetNameIndex(&file.textures[i]) >= stringCount) {
            return ltCatalogError(kLTCatalogErrorIndexOutOfRange,
                platform::stringWithFormat("Catalog texture description %u names a string that does not exist", i));
        }
    }
    return {};
}

} // namespace

// The point (100, 60) packs to 100 + 60 * 65536 = 3932260, and unpacking takes the two halves
// apart again.
uint32_t LTPoint2DiPack(LTPoint2Di point)
{
    return uint32_t(point.x) | (uint32_t(point.y) << 16);
}

LTPoint2Di LTPoint2DiUnpack(uint32_t word)
{
    return { uint16_t(word & 0xFFFF), uint16_t(word >> 16) };
}

uint32_t LTSizeiPack(LTSizei size)
{
    return uint32_t(size.width) | (uint32_t(size.height) << 16);
}

LTSizei LTSizeiUnpack(uint32_t word)
{
    return { uint16_t(word & 0xFFFF), uint16_t(word >> 16) };
}

void LTCatalogFileDeleter::operator()(LTCatalogFile* file) const
{
    LTFramesFileRelease(file);
}

platform::Expected<LTCatalogFilePtr> LTFramesFileCreateWithBytesNoCopy(const uint8_t* bytes, size_t length)
{
    if (!bytes || length < kLTCatalogHeaderSize) {
        return ltCatalogError(kLTCatalogErrorTruncated, "Catalog file is shorter than its header");
    }
    // Four bytes are compared, the closing zero included.
    if (std::memcmp(bytes, "CTL\0", 4) != 0) {
        return ltCatalogError(kLTCatalogErrorBadMagic, "Invalid sprite frames data file");
    }
    if (ltCatalogReadU32(bytes + 4) != kLTCatalogVersion) {
        return ltCatalogError(kLTCatalogErrorBadVersion, "Unknown sprite frames data version");
    }
    // Held by the smart pointer from the start, so each error return below frees the view.
    LTCatalogFilePtr file(new LTCatalogFile);
    file->bytes = bytes;
    file->length = length;
    // The fixed fields read from here on end with the u32 at offset 24, that is at byte 28, which
    // the header size check above has covered.
    file->frameCount = ltCatalogReadU16(bytes + 12);
    file->textureCount = ltCatalogReadU16(bytes + 14);
    const uint32_t framesOffset = ltCatalogReadU32(bytes + 16);
    const uint32_t texturesOffset = ltCatalogReadU32(bytes + 20);
    if (!ltCatalogTableFits(framesOffset, file->frameCount, kLTSpriteFrameRecordSize, length)
        || !ltCatalogTableFits(texturesOffset, file->textureCount, kLTTextureDescSize, length)) {
        return ltCatalogError(kLTCatalogErrorTableOutOfRange, "Catalog record table runs past the end of the file");
    }
    // The cast puts no alignment demand on the offset, since both record types consist of uint8_t
    // only.
    file->frames = reinterpret_cast<const LTSpriteFrameRecord*>(bytes + framesOffset);
    file->textures = reinterpret_cast<const LTTextureDesc*>(bytes + texturesOffset);
    if (auto strings = ltCatalogReadStrings(*file, ltCatalogReadU32(bytes + 24)); !strings) {
        return strings.error();
    }
    if (auto indexes = ltCatalogCheckIndexes(*file); !indexes) {
        return indexes.error();
    }
    return LTCatalogFilePtr(std::move(file));
}

// Frees the view alone; the bytes stay with the caller. A view still owned by an LTCatalogFilePtr
// must not be passed here, as its deleter would free it a second time.
void LTFramesFileRelease(LTCatalogFile* file)
{
    delete file;
}

LTSpriteFrameMap LTFramesFileCreateSpriteFrameMap(const LTCatalogFile& file)
{
    LTSpriteFrameMap map;
    for (uint16_t i = 0; i < file.frameCount; ++i) {
        const LTSpriteFrameRecord* record = &file.frames[i];
        map.try_emplace(std::string(file.strings[LTSpriteFrameRecordGetNameIndex(record)]), record);
    }
    return map;
}

LTTextureMap LTFramesFileCreateTextureMap(const LTCatalogFile& file)
{
    LTTextureMap map;
    for (uint16_t i = 0; i < file.textureCount; ++i) {
        const LTTextureDesc* desc = &file.textures[i];
        map.try_emplace(std::string(file.strings[LTTextureDescGetNameIndex(desc)]), desc);
    }
    return map;
}

LTTextureFrameMap LTFramesFileCreateTextureFrameMap(const LTCatalogFile& file)
{
    LTTextureFrameMap map;
    for (uint16_t i = 0; i < file.frameCount; ++i) {
        const LTSpriteFrameRecord* record = &file.frames[i];
        const LTTextureDesc* desc = &file.textures[LTSpriteFrameRecordGetTextureIndex(record)];
        // Unlike the two maps above, this one keeps each record, duplicates of a frame name
        // included, and textures that share a name share one list.
        map[std::string(file.strings[LTTextureDescGetNameIndex(desc)])].push_back(record);
    }
    return map;
}

LTSizei LTTextureDescGetDimensions(const LTTextureDesc* desc)
{
    return { ltCatalogReadU16(desc->bytes + 2), ltCatalogReadU16(desc->bytes + 4) };
}

uint32_t LTTextureDescGetPVRFormat(const LTTextureDesc* desc)
{
    return ltCatalogReadU32(desc->bytes + 8);
}

uint16_t LTTextureDescGetNameIndex(const LTTextureDesc* desc)
{
    return ltCatalogReadU16(desc->bytes);
}

LTRecti LTSpriteFrameRecordGetFrame(const LTSpriteFrameRecord* record)
{
    const uint8_t* p = record->bytes;
    return { { ltCatalogReadU16(p), ltCatalogReadU16(p + 2) }, { ltCatalogReadU16(p + 4), ltCatalogReadU16(p + 6) } };
}

bool LTSpriteFrameRecordIsRotated(const LTSpriteFrameRecord* record)
{
    // Only the lowest bit counts: 1 and 3 mean rotated, 2 does not.
    return (ltCatalogReadU16(record->bytes + 10) & 1) != 0;
}

uint16_t LTSpriteFrameRecordGetNameIndex(const LTSpriteFrameRecord* record)
{
    return ltCatalogReadU16(record->bytes + 8);
}

uint16_t LTSpriteFrameRecordGetTextureIndex(const LTSpriteFrameRecord* record)
{
    return ltCatalogReadU16(record->bytes + 12);
}

// Reads up to byte 11, so the pointer needs at least 12 readable bytes, which both record types
// have.
std::string LTCatalogRecordDescription(const uint8_t* record)
{
    return platform::stringWithFormat("(%u, %u, %u, %u) | %u", unsigned(ltCatalogReadU16(record)),
        unsigned(ltCatalogReadU16(record + 2)), unsigned(ltCatalogReadU16(record + 4)),
        unsigned(ltCatalogReadU16(record + 6)), unsigned(ltCatalogReadU16(record + 10)));
}
