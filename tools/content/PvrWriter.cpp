/*
 * Packs 8-bit RGBA pixels into 16 bits each, puts a 52-byte header before them, compresses the
 * whole with zlib and prefixes a 16-byte container header. The inner header is little-endian and
 * the outer one big-endian, hence the two put functions.
 */
#include "PvrWriter.h"

#include <zlib.h>

namespace content {

namespace {

void pvrPutU32LE(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (8 * i));
}

void pvrPutU32BE(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (24 - 8 * i));
}

} // namespace

std::vector<uint8_t> writePvrCczRGBA4444(
    const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, std::string& error)
{
    if (rgba.size() != size_t(width) * height * 4 || width == 0 || height == 0) {
        error = "the pixels do not match the texture size";
        return {};
    }
    const size_t pixelBytes = size_t(width) * height * 2;
    std::vector<uint8_t> pvr(52 + pixelBytes, 0);
    pvrPutU32LE(pvr, 0, 52);
    pvrPutU32LE(pvr, 4, height);
    pvrPutU32LE(pvr, 8, width);
    pvrPutU32LE(pvr, 16, kPvrRGBA4444);
    pvrPutU32LE(pvr, 20, uint32_t(pixelBytes));
    pvrPutU32LE(pvr, 24, 16);
    // Masks for the layout packed below: red in the top four bits, alpha in the lowest.
    pvrPutU32LE(pvr, 28, 0xF000);
    pvrPutU32LE(pvr, 32, 0x0F00);
    pvrPutU32LE(pvr, 36, 0x00F0);
    pvrPutU32LE(pvr, 40, 0x000F);
    pvr[44] = 'P';
    pvr[45] = 'V';
    pvr[46] = 'R';
    pvr[47] = '!';
    pvrPutU32LE(pvr, 48, 1);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        // Rounds to the nearest of 16 steps: 128 becomes 2047 / 255 = 8 and 255 becomes 15.
        auto four = [&](size_t c) { return uint16_t((rgba[4 * i + c] * 15 + 127) / 255); };
        const uint16_t packed = uint16_t((four(0) << 12) | (four(1) << 8) | (four(2) << 4) | four(3));
        // Low byte first: opaque red packs to 0xF00F and is stored as 0F F0.
        pvr[52 + 2 * i] = uint8_t(packed);
        pvr[53 + 2 * i] = uint8_t(packed >> 8);
    }

    // Worst-case size; compress2 replaces it with the real length, to which the buffer is then
    // cut.
    uLongf packedLength = compressBound(uLong(pvr.size()));
    std::vector<uint8_t> ccz(16 + packedLength, 0);
    if (compress2(ccz.data() + 16, &packedLength, pvr.data(), uLong(pvr.size()), Z_BEST_COMPRESSION) != Z_OK) {
        error = "zlib could not compress the texture";
        return {};
    }
    ccz.resize(16 + packedLength);
    ccz[0] = 'C';
    ccz[1] = 'C';
    ccz[2] = 'Z';
    ccz[3] = '!';
    ccz[4] = 0; // zlib
    ccz[5] = 0;
    ccz[6] = 0; // version 2
    ccz[7] = 2;
    // The unpacked size, PVR header included.
    pvrPutU32BE(ccz, 12, uint32_t(pvr.size()));
    error.clear();
    return ccz;
}

} // namespace content
