// JPEG through libjpeg(-turbo). libjpeg reports fatal errors by calling error_exit,
// which must not return: it longjmps back into the small functions below, whose own
// locals are all trivial, so the jump skips no C++ destructor.

#include "platform/foundation/Format.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jerror.h>
#include <jpeglib.h>

namespace platform::detail {

namespace {

// Turns JPEG bytes into RGBA pixels and back. decodeJPEG and encodeJPEG own the libjpeg struct,
// the error manager and the result, while readJPEG and writeJPEG make the library calls in the
// order it needs and answer false on failure. A fatal error, or data that ends early, passes
// through failWithMessage, which leaves a text and a code in the error manager before it jumps.
// The outer function then destroys the libjpeg struct on success and failure alike and builds its
// Error from those two fields.
struct ErrorManager {
    // Has to stay the first member: info->err points at it, and failWithMessage casts that pointer
    // back to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int64_t code;
};

[[noreturn]] void failWithMessage(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    errors->code = static_cast<int64_t>(ImageErrorCode::Damaged);
    std::longjmp(errors->jump, 1);
}

void errorExit(j_common_ptr info)
{
    failWithMessage(info);
}

// Warnings are silent, except that a file cut short is refused: libjpeg would
// otherwise fill the missing rows with grey and call it a picture.
void emitMessage(j_common_ptr info, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace output, which is dropped here.
    if (level >= 0)
        return;
    info->err->num_warnings++;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        failWithMessage(info);
}

void installErrorManager(ErrorManager& errors)
{
    jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    errors.base.emit_message = emitMessage;
    errors.message[0] = '\0';
    errors.code = 0;
}

bool readJPEG(jpeg_decompress_struct* info, ErrorManager* errors, std::span<const uint8_t> data, DecodedPixels* out)
{
    // Set before jpeg_create_decompress, because creating the struct can already end in
    // error_exit.
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(info, TRUE);
    // The header alone gives the size, so a refused picture costs no pixel memory. The refusal
    // keeps the code from checkImageSize, where failures inside libjpeg carry Damaged.
    if (Expected<void> size = checkImageSize(info->image_width, info->image_height); !size) {
        std::snprintf(errors->message, sizeof errors->message, "%s", size.error().localizedDescription().c_str());
        errors->code = size.error().code;
        return false;
    }
    // Belongs between jpeg_read_header, which picks a default output colour space, and
    // jpeg_start_decompress, which settles the conversion.
    info->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    out->width = info->output_width;
    out->height = info->output_height;
    out->rgba.resize(static_cast<size_t>(out->width) * out->height * Image::kBytesPerPixel);
    const size_t stride = static_cast<size_t>(out->width) * Image::kBytesPerPixel;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out->rgba.data() + info->output_scanline * stride;
        jpeg_read_scanlines(info, &row, 1);
    }
    // Reads on to the end marker, so data that stops after the last row can still fail here, with
    // `out` already filled.
    jpeg_finish_decompress(info);
    return true;
}

bool writeJPEG(jpeg_compress_struct* info, ErrorManager* errors, uint32_t width, uint32_t height,
    std::span<const uint8_t> rgba, int quality, unsigned char** buffer, unsigned long* length)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, buffer, length);
    info->image_width = width;
    info->image_height = height;
    info->input_components = 4;
    info->in_color_space = JCS_EXT_RGBA;
    // The defaults depend on in_color_space, so that is set first; they also set a quality of
    // their own, so ours follows.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    const size_t stride = static_cast<size_t>(width) * Image::kBytesPerPixel;
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgba.data()) + info->next_scanline * stride;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

} // namespace

Expected<DecodedPixels> decodeJPEG(std::span<const uint8_t> data)
{
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    installErrorManager(errors);
    info.err = &errors.base;
    DecodedPixels pixels;
    bool decoded = readJPEG(&info, &errors, data, &pixels);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return imageError(errors.code, stringWithFormat("cannot decode the JPEG image: %s", errors.message));
    return pixels;
}

Expected<std::vector<uint8_t>> encodeJPEG(uint32_t width, uint32_t height, std::span<const uint8_t> rgba, int quality)
{
    if (Expected<void> size = checkImageSize(width, height); !size)
        return size.error();
    jpeg_compress_struct info {};
    ErrorManager errors {};
    installErrorManager(errors);
    info.err = &errors.base;
    // A null buffer makes jpeg_mem_dest allocate one with malloc, hence the std::free below once
    // the bytes are copied out.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    bool encoded = writeJPEG(&info, &errors, width, height, rgba, quality, &buffer, &length);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes;
    if (encoded)
        bytes.assign(buffer, buffer + length);
    std::free(buffer);
    if (!encoded)
        return imageError(errors.code, stringWithFormat("cannot encode the JPEG image: %s", errors.message));
    return bytes;
}

} // namespace platform::detail
