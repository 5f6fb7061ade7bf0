/*
 * Turns an RGBA8 picture into a PNG file and back with libpng, working in memory both ways.
 * encodePNG collects the compressed bytes in a vector that writePNG hands to writeFileAtomically;
 * readPNG loads the whole file and lets decodePNG read it through a memory stream. The two codec
 * functions hold plain pointers and answer true or false, and their callers turn a false into an
 * Error of GLImageErrorDomain.
 */
#include "platform/gl/GLImage.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {

namespace {

Error imageError(GLImageError code, const std::string& message)
{
    return Error(GLImageErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", Value(message) } }));
}

// libpng calls this with each piece of output; the vector comes back as the io pointer that
// png_set_write_fn stored.
void appendEncodedPNGBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes are already in the vector. A null pointer instead of this function would make libpng
// use its own flush, which takes the io pointer for a FILE.
void flushEncodedPNGBytes(png_structp)
{
}

// libpng reports errors by longjmp; keep the jump out of functions with C++ objects to unwind.
bool encodePNG(std::vector<uint8_t>* out, const GLImage& image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call lands here with a nonzero setjmp, so this one branch frees
    // the structs for a failed allocation and a failed encode alike.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, &appendEncodedPNGBytes, &flushEncodedPNGBytes);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t row = 0; row < image.height; ++row)
        png_write_row(png, image.rgba.data() + size_t(row) * image.width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Returns false on any decoding fault; fills width, height and rows (RGBA8) otherwise.
bool decodePNG(FILE* file, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgba)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // These steps bring the PNG kinds to RGBA8: palettes, low-bit grey and tRNS are expanded,
    // 16-bit samples cut to 8, grey made RGB, and a missing alpha filled with 255.
    // png_read_update_info then makes the row size tested below count them.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    // A row has to be exactly four bytes a pixel to fit the buffer, and 16384 a side bounds that
    // buffer at 1 GiB. png_error jumps to the branch above and does not return.
    if (png_get_rowbytes(png, info) != size_t(w) * 4 || w > 16384 || h > 16384)
        png_error(png, "unsupported image");
    rgba->resize(size_t(w) * h * 4);
    for (png_uint_32 row = 0; row < h; ++row)
        png_read_row(png, rgba->data() + size_t(row) * w * 4, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *width = w;
    *height = h;
    return true;
}

} // namespace

GLPixel GLImage::pixelAt(uint32_t x, uint32_t y) const
{
    QV_ASSERT(x < width && y < height, "pixel (%u, %u) outside a %u x %u image", x, y, width, height);
    // Pixel (1, 2) of an image 10 wide is number 21, so its bytes start at 84.
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

Expected<void> GLImage::writePNG(const std::string& path) const
{
    // encodePNG reads height rows of width * 4 bytes without looking at the vector's size.
    QV_ASSERT(rgba.size() == size_t(width) * height * 4, "image bytes do not match its size");
    std::vector<uint8_t> encoded;
    if (!encodePNG(&encoded, *this))
        return imageError(GLImageErrorWriteFailed, stringWithFormat("cannot encode %s", path));
    if (Expected<void> written = writeFileAtomically(path, encoded); !written)
        return imageError(GLImageErrorWriteFailed,
            stringWithFormat("cannot write %s: %s", path, written.error().localizedDescription()));
    return {};
}

Expected<GLImage> readPNG(const std::string& path)
{
    Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxContentFileBytes);
    if (!bytes)
        return imageError(GLImageErrorReadFailed, bytes.error().localizedDescription());
    // The stream reads straight from `bytes`, which is declared first and so outlives it. An empty
    // file gets no stream and ends in the error below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(
        bytes->empty() ? nullptr : ::fmemopen(bytes->data(), bytes->size(), "rb"), &std::fclose);
    if (!file)
        return imageError(GLImageErrorReadFailed, stringWithFormat("%s is not a readable PNG", path));
    GLImage image;
    bool decoded = decodePNG(file.get(), &image.width, &image.height, &image.rgba);
    if (!decoded)
        return imageError(GLImageErrorReadFailed, stringWithFormat("%s is not a readable PNG", path));
    return image;
}

} // namespace platform
