/*
 * Packs textures and frames into one little-endian byte buffer. It works in two stages: all checks
 * and the full size come first, then the buffer is allocated once and every record is written at a
 * computed position. A flat list of name pointers ties the parts together, since a record stores
 * its name's place in that list and the string table is written in the same order. The pointers
 * refer into the caller's contents, which must stay unchanged during the call.
 */
#include "CatalogWriter.h"

#include <algorithm>

namespace content {

namespace {

// Layout: header, then the frame records, the texture descriptions and the
// string table with its string bytes.
constexpr size_t kCatalogWriterHeaderBytes = 28;
// The fields written fill only the first 14 bytes of a frame record; the rest stays zero. Both
// record sizes also fix where the next section starts.
constexpr size_t kCatalogWriterFrameBytes = 32;
constexpr size_t kCatalogWriterTextureBytes = 12;

// Stores the low 16 bits, low byte first, so 0x1234 becomes 34 12. Higher bits are dropped
// silently and the buffer must already reach past the position, so callers check both beforehand.
void catalogPutU16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

void catalogPutU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        out[at + i] = uint8_t(value >> (8 * i));
    }
}

// The unsigned type matters: as a signed char, a byte such as 0xC3 would be negative and slip
// under the upper limit. An empty name passes.
bool catalogNameIsWritable(const std::string& name)
{
    for (unsigned char c : name) {
        if (c == 0 || c > 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<uint8_t> writeCatalog(const CatalogContents& contents, std::string& error)
{
    if (contents.frames.size() > 0xFFFF || contents.textures.size() > 0xFFFF) {
        error = "too many frames or textures for one catalog";
        return {};
    }
    // One string per texture, then one per frame; indexes are u16.
    std::vector<const std::string*> strings;
    for (const CatalogTexture& texture : contents.textures) {
        strings.push_back(&texture.name);
    }
    for (const CatalogFrame& frame : contents.frames) {
        if (frame.texture >= contents.textures.size()) {
            error = "frame \"" + frame.name + "\" names a texture that does not exist";
            return {};
        }
        strings.push_back(&frame.name);
    }
    // Each count can fit while their sum doesn't: 40000 textures and 40000 frames pass the first
    // check and stop here.
    if (strings.size() > 0xFFFF) {
        error = "too many names for one catalog";
        return {};
    }
    for (const std::string* name : strings) {
        if (!catalogNameIsWritable(*name)) {
            error = "name \"" + *name + "\" is not plain ASCII";
            return {};
        }
    }

    const size_t framesOffset = kCatalogWriterHeaderBytes;
    const size_t texturesOffset = framesOffset + contents.frames.size() * kCatalogWriterFrameBytes;
    const size_t tableOffset = texturesOffset + contents.textures.size() * kCatalogWriterTextureBytes;
    // The string bytes start after two u32 fields and an eight-byte entry per string, so three
    // strings give 8 + 24 = 32, counted from the table's start.
    const size_t base = 8 + 8 * strings.size();
    size_t stringBytes = 0;
    for (const std::string* name : strings) {
        stringBytes += name->size() + 1;
    }
    if (tableOffset + base + stringBytes > 0xFFFFFFFFu) {
        error = "catalog too large";
        return {};
    }
    std::vector<uint8_t> out(tableOffset + base + stringBytes, 0);

    out[0] = 'C';
    out[1] = 'T';
    out[2] = 'L';
    out[3] = 0;
    catalogPutU32(out, 4, 1);
    catalogPutU16(out, 12, uint32_t(contents.frames.size()));
    catalogPutU16(out, 14, uint32_t(contents.textures.size()));
    catalogPutU32(out, 16, uint32_t(framesOffset));
    catalogPutU32(out, 20, uint32_t(texturesOffset));
    catalogPutU32(out, 24, uint32_t(tableOffset));

    for (size_t i = 0; i < contents.frames.size(); ++i) {
        const CatalogFrame& frame = contents.frames[i];
        const size_t at = framesOffset + i * kCatalogWriterFrameBytes;
        catalogPutU16(out, at, frame.x);
        catalogPutU16(out, at + 2, frame.y);
        catalogPutU16(out, at + 4, frame.width);
        catalogPutU16(out, at + 6, frame.height);
        // Texture names come first in the list, so with 3 textures frame 0 has name index 3.
        catalogPutU16(out, at + 8, uint32_t(contents.textures.size() + i));
        catalogPutU16(out, at + 10, frame.rotated ? 1 : 0);
        catalogPutU16(out, at + 12, frame.texture);
    }
    for (size_t i = 0; i < contents.textures.size(); ++i) {
        const CatalogTexture& texture = contents.textures[i];
        const size_t at = texturesOffset + i * kCatalogWriterTextureBytes;
        catalogPutU16(out, at, uint32_t(i));
        catalogPutU16(out, at + 2, texture.width);
        catalogPutU16(out, at + 4, texture.height);
        catalogPutU32(out, at + 8, texture.pvrFormat);
    }

    catalogPutU32(out, tableOffset, uint32_t(strings.size()));
    catalogPutU32(out, tableOffset + 4, uint32_t(base));
    // Offsets count from the first string byte: "a" and "bc" get 0 and 2, five bytes in all with
    // their terminators.
    size_t offset = 0;
    for (size_t i = 0; i < strings.size(); ++i) {
        catalogPutU32(out, tableOffset + 8 + 8 * i, uint32_t(offset));
        const std::string& name = *strings[i];
        std::copy(name.begin(), name.end(), out.begin() + long(tableOffset + base + offset));
        offset += name.size() + 1; // the zero byte is already there
    }
    return out;
}

} // namespace content
