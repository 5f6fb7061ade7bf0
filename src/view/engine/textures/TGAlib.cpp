/*
 * Reads a TGA file into a tImageTGA record whose rows, on success, run bottom-up. tgaLoad fixes
 * the order of the steps: header, checks of type, size and depth, a zeroed pixel buffer, raw or
 * run-length pixels, then the row reversal. The reading steps share one memory stream and continue
 * where the step before stopped, so the header has to come first. The pixel readers do not
 * allocate: imageData must already have room for the whole image. The outcome travels in the
 * record's status, and later stages run only while it is TGA_OK.
 */
#include "view/engine/textures/TGAlib.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/LogGroups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr size_t kHeaderLength = 18;

// tgaLoad admits only depths of 8, 16, 24 and 32 bits, so the steps after its checks get 1 to 4
// here.
size_t bytesPerPixel(const tImageTGA& image)
{
    return image.pixelDepth / 8;
}

// The sides are widened before multiplying, so a negative one would become a huge size; tgaLoad
// refuses those before it calls this.
size_t imageLength(const tImageTGA& image)
{
    return size_t(image.width) * size_t(image.height) * bytesPerPixel(image);
}

void swapRedAndBlue(uint8_t* pixel, size_t bytesPerPixel)
{
    // TGA stores blue first. Pixels of one or two bytes have no separate red and blue bytes and
    // stay as stored.
    if (bytesPerPixel >= 3)
        std::swap(pixel[0], pixel[2]);
}

// Bytes from the current position to the end of the file.
long bytesLeft(std::FILE* file)
{
    // The position is put back before returning, because the pixel readers go on from it.
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return end - here;
}

// Whether the bytes left could hold the image's pixels as run-length packets (each
// packet byte plus one pixel gives at most 128 pixels).
bool runLengthDataCanHold(std::FILE* file, const tImageTGA& image)
{
    long left = bytesLeft(file);
    uint64_t pixels = uint64_t(image.width) * uint64_t(image.height);
    // With 3-byte pixels and 400 bytes left, 400 / 4 * 128 + 128 allows 12928 pixels. The extra
    // 128 makes up for the division rounding down.
    return left >= 0 && pixels <= uint64_t(left) / (1 + bytesPerPixel(image)) * 128 + 128;
}

} // namespace

bool tgaLoadHeader(std::FILE* file, tImageTGA* image)
{
    uint8_t header[kHeaderLength];
    if (std::fread(header, 1, kHeaderLength, file) != kHeaderLength)
        return false;
    image->type = header[2];
    // Both sides are little-endian. Values above 32767 turn negative in int16_t, which tgaLoad
    // refuses.
    image->width = int16_t(header[12] | header[13] << 8);
    image->height = int16_t(header[14] | header[15] << 8);
    image->pixelDepth = header[16];
    // This bit marks a file whose top row comes first; tgaLoad then reverses the rows.
    image->flipped = (header[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(std::FILE* file, tImageTGA* image)
{
    size_t length = imageLength(*image);
    long left = bytesLeft(file);
    if (left < 0 || size_t(left) < length) {
        LLOG_ERROR(LogGroup::Textures, "TGA image of %dx%d needs %zu bytes, the file holds %ld", image->width,
            image->height, length, left);
        return false;
    }
    if (std::fread(image->imageData.get(), 1, length, file) != length)
        return false;
    size_t step = bytesPerPixel(*image);
    for (size_t offset = 0; offset < length; offset += step)
        swapRedAndBlue(image->imageData.get() + offset, step);
    return true;
}

bool tgaLoadRLEImageData(std::FILE* file, tImageTGA* image)
{
    size_t step = bytesPerPixel(*image);
    size_t total = size_t(image->width) * size_t(image->height);
    // Room for the deepest pixel tgaLoad lets through, 32 bits.
    uint8_t pixel[4] = {};
    int remaining = 0; // pixels left in the current packet after the one being stored
    bool repeating = false;
    bool needPacket = true;
    for (size_t i = 0; i < total; ++i) {
        if (needPacket) {
            int packet = std::fgetc(file);
            if (packet == EOF) {
                LLOG_ERROR(LogGroup::Textures, "TGA run-length data ends after %zu of %zu pixels", i, total);
                return false;
            }
            // The high bit selects a repeat packet and the low seven hold the pixel count less
            // one: 0x82 stores one pixel three times, 0x02 is followed by three separate pixels.
            repeating = packet & 0x80;
            remaining = packet & 0x7F;
        }
        if (needPacket || !repeating) {
            if (std::fread(pixel, 1, step, file) != step) {
                LLOG_ERROR(LogGroup::Textures, "TGA run-length data ends after %zu of %zu pixels", i, total);
                return false;
            }
            // The swap is done once for each pixel read. Repeats copy the swapped bytes, so
            // swapping at the store would turn every second copy back.
            swapRedAndBlue(pixel, step);
        }
        std::memcpy(image->imageData.get() + i * step, pixel, step);
        // Packets may run across row ends, since pixels are counted over the whole image. One that
        // reaches past the last pixel is cut off by the loop.
        needPacket = remaining == 0;
        if (!needPacket)
            --remaining;
    }
    return true;
}

bool tgaFlipImage(tImageTGA* image)
{
    size_t rowLength = size_t(image->width) * bytesPerPixel(*image);
    // The extra byte keeps the request above zero for an image of width 0, so null means only that
    // memory ran out.
    ccBuffer row(static_cast<uint8_t*>(std::malloc(rowLength + 1)));
    if (!row)
        return false;
    uint8_t* data = image->imageData.get();
    // The ends move inwards and a middle row stays put: height 5 swaps rows 0 and 4, then 1 and 3.
    // Height 0 starts with bottom at -1 and swaps nothing.
    for (int top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.get(), data + size_t(top) * rowLength, rowLength);
        std::memcpy(data + size_t(top) * rowLength, data + size_t(bottom) * rowLength, rowLength);
        std::memcpy(data + size_t(bottom) * rowLength, row.get(), rowLength);
    }
    image->flipped = 0;
    return true;
}

tImageTGA* tgaLoad(const char* path)
{
    tImageTGA* image = new (std::nothrow) tImageTGA;
    if (!image)
        return nullptr;
    // The file is read through the platform, then parsed from memory; the memory
    // stream closes on every path.
    platform::Expected<std::vector<uint8_t>> bytes = path ? platform::readFile(path, kCCMaxLoadedLength)
                                                          : platform::Expected<std::vector<uint8_t>>(platform::Error());
    // The stream reads straight from the vector's memory, so the vector is declared first and
    // outlives it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
        bytes && !bytes->empty() ? fmemopen(bytes->data(), bytes->size(), "rb") : nullptr, &std::fclose);
    if (!bytes || (!bytes->empty() && !stream)) {
        image->status = TGA_ERROR_FILE_OPEN;
        return image;
    }
    if (!stream) { // an empty file has no header to read
        image->status = TGA_ERROR_READING_FILE;
        return image;
    }
    std::FILE* file = stream.get();
    image->status = tgaLoadHeader(file, image) ? TGA_OK : TGA_ERROR_READING_FILE;
    bool rle = image->type == 10;
    if (image->status == TGA_OK) {
        // The sign and depth checks have to precede imageLength and runLengthDataCanHold, which
        // compute with these values unchecked.
        if (image->type == 1)
            image->status = TGA_ERROR_INDEXED_COLOR;
        else if (image->type != 2 && image->type != 3 && !rle)
            image->status = TGA_ERROR_UNSUPPORTED_TYPE;
        else if (image->width < 0 || image->height < 0 || image->pixelDepth == 0 || image->pixelDepth % 8 != 0
            || image->pixelDepth > 32) {
            LLOG_ERROR(LogGroup::Textures, "%s: TGA of %dx%d at %u bits cannot be read", path, image->width,
                image->height, image->pixelDepth);
            image->status = TGA_ERROR_UNSUPPORTED_TYPE;
        } else if (imageLength(*image) > kCCMaxLoadedLength) {
            LLOG_ERROR(LogGroup::Textures, "%s: TGA of %dx%d is too large", path, image->width, image->height);
            image->status = TGA_ERROR_MEMORY;
        } else if (rle && !runLengthDataCanHold(file, *image)) {
            // A packet repeats one pixel at most 128 times: a tiny file cannot claim a huge image.
            LLOG_ERROR(LogGroup::Textures, "%s: TGA run-length data is too short for %dx%d", path, image->width,
                image->height);
            image->status = TGA_ERROR_READING_FILE;
        }
    }
    // The one extra byte gives an image of zero pixels a buffer too, so null can be taken as a
    // failed allocation.
    if (image->status == TGA_OK) {
        // calloc: pixels a damaged file never delivers stay defined.
        image->imageData.reset(static_cast<uint8_t*>(std::calloc(imageLength(*image) + 1, 1)));
        if (!image->imageData)
            image->status = TGA_ERROR_MEMORY;
    }
    if (image->status == TGA_OK) {
        bool read = rle ? tgaLoadRLEImageData(file, image) : tgaLoadImageData(file, image);
        // Pixels read before the failure stay in imageData; only the status tells that the image
        // is incomplete.
        if (!read)
            image->status = TGA_ERROR_READING_FILE;
    }
    stream.reset();
    // Only a completely read image is reversed. If the row buffer fails, the pixels remain, still
    // top row first, with flipped still set.
    if (image->status == TGA_OK && image->flipped && !tgaFlipImage(image))
        image->status = TGA_ERROR_MEMORY;
    return image;
}

void tgaDestroy(tImageTGA* image)
{
    // The record's ccBuffer releases the pixels with free, matching the calloc in tgaLoad.
    delete image;
}
