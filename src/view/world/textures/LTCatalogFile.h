#pragma once

// The texture catalog file: for a whole folder of PVR textures, every sprite
// frame they hold and every texture's name, size and PVR pixel type. The file is
// read in place: records are pointers into the caller's bytes, which must outlive
// the parsed view. Catalogs are downloaded data, so the reader checks every count,
// offset, index and string end against the bytes it was given and refuses a bad
// file with an error.

#include "platform/foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Small packed types shared with the texture context; in memory one 32-bit word,
// the first member in the low 16 bits.
struct LTPoint2Di {
    uint16_t x = 0;
    uint16_t y = 0;
    bool operator==(const LTPoint2Di&) const = default;
};
struct LTSizei {
    uint16_t width = 0;
    uint16_t height = 0;
    bool operator==(const LTSizei&) const = default;
};
struct LTRecti {
    LTPoint2Di origin;
    LTSizei size;
    bool operator==(const LTRecti&) const = default;
};
uint32_t LTPoint2DiPack(LTPoint2Di point);
LTPoint2Di LTPoint2DiUnpack(uint32_t word);
uint32_t LTSizeiPack(LTSizei size);
LTSizei LTSizeiUnpack(uint32_t word);

// On-disk records, seen through accessors (the bytes need not be aligned).
struct LTSpriteFrameRecord {
    uint8_t bytes[32];
};
struct LTTextureDesc {
    uint8_t bytes[12];
};

inline constexpr size_t kLTCatalogHeaderSize = 28;
inline constexpr size_t kLTSpriteFrameRecordSize = sizeof(LTSpriteFrameRecord);
inline constexpr size_t kLTTextureDescSize = sizeof(LTTextureDesc);
inline constexpr uint32_t kLTCatalogVersion = 1;

inline constexpr const char* LTCatalogErrorDomain = "LTCatalogErrorDomain";
enum LTCatalogErrorCode : int64_t {
    kLTCatalogErrorTruncated = 1, // shorter than its header
    kLTCatalogErrorBadMagic = 2,
    kLTCatalogErrorBadVersion = 3,
    kLTCatalogErrorTableOutOfRange = 4, // a table runs past the end of the bytes
    kLTCatalogErrorStringOutOfRange = 5, // a string starts outside or has no end
    kLTCatalogErrorIndexOutOfRange = 6, // a record names a string or texture that does not exist
    kLTCatalogErrorBadTextureName = 7, // a texture name that would leave the texture folders
};

// The parsed view of one file.
struct LTCatalogFile {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    const uint8_t* stringTable = nullptr;
    const LTSpriteFrameRecord* frames = nullptr;
    const LTTextureDesc* textures = nullptr;
    uint16_t frameCount = 0;
    uint16_t textureCount = 0;
    std::vector<std::string_view> strings; // one per string-table entry, into the bytes
};

struct LTCatalogFileDeleter {
    void operator()(LTCatalogFile* file) const;
};
using LTCatalogFilePtr = std::unique_ptr<LTCatalogFile, LTCatalogFileDeleter>;

// Creation. The bytes are not copied and must stay alive as long as the view.
platform::Expected<LTCatalogFilePtr> LTFramesFileCreateWithBytesNoCopy(const uint8_t* bytes, size_t length);
void LTFramesFileRelease(LTCatalogFile* file);

// Maps of one file, in file order; the first record of a duplicated name wins.
// The maps own neither their keys' bytes' file nor the records.
using LTSpriteFrameMap = std::unordered_map<std::string, const LTSpriteFrameRecord*>;
using LTTextureMap = std::unordered_map<std::string, const LTTextureDesc*>;
// Ordered by texture name, so walks over it do not depend on hashing.
using LTTextureFrameMap = std::map<std::string, std::vector<const LTSpriteFrameRecord*>>;
LTSpriteFrameMap LTFramesFileCreateSpriteFrameMap(const LTCatalogFile& file);
LTTextureMap LTFramesFileCreateTextureMap(const LTCatalogFile& file);
LTTextureFrameMap LTFramesFileCreateTextureFrameMap(const LTCatalogFile& file);

// Record accessors
LTSizei LTTextureDescGetDimensions(const LTTextureDesc* desc);
uint32_t LTTextureDescGetPVRFormat(const LTTextureDesc* desc);
uint16_t LTTextureDescGetNameIndex(const LTTextureDesc* desc);
LTRecti LTSpriteFrameRecordGetFrame(const LTSpriteFrameRecord* record);
bool LTSpriteFrameRecordIsRotated(const LTSpriteFrameRecord* record);
uint16_t LTSpriteFrameRecordGetNameIndex(const LTSpriteFrameRecord* record);
uint16_t LTSpriteFrameRecordGetTextureIndex(const LTSpriteFrameRecord* record);
// "(%u, %u, %u, %u) | %u": the first four u16 and the u16 at offset 10.
std::string LTCatalogRecordDescription(const uint8_t* record);
