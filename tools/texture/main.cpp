// qv-texture: writes a PNG picture as a PVR (version 2) texture, optionally in a
// CCZ container, in one of the pixel formats the game uses or as PVRTC.

#include "CCZWriter.h"
#include "PVRWriter.h"

#include "platform/foundation/CommandLine.h"
#include "platform/graphics/Image.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kTextureProgram = "qv-texture";

// Returns the exit status, so that main can report and leave in one statement.
int fail(const std::string& message)
{
    return platform::CommandLine::fail(kTextureProgram, message);
}

bool readFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Written beside OUT and renamed over it, so a failed run never leaves half a texture.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    // In the same directory, so the rename stays within one file system. mkstemp replaces the X's
    // in place, which is why temp is a modifiable string.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = "cannot create a file beside " + path;
        return false;
    }
    // write may take fewer bytes than asked, so the loop carries on from where it stopped. An
    // error leaves written short, which the check below turns into a failure.
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // Flushed before the rename, so that the final name doesn't come to stand for data that has
    // not reached the disk.
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when writing
    // failed.
    ok = ::close(fd) == 0 && ok;
    // mkstemp makes the file private; a texture is an ordinary file.
    ok = ok && ::chmod(temp.c_str(), 0644) == 0;
    // The rename is tried only if all went well, and it replaces an existing file in one step. On
    // failure the temporary file is removed and the old output stays.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// The length test comes first, as the subtraction would wrap for a text shorter than the suffix.
// Case counts: ".CCZ" doesn't match ".ccz".
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isPowerOfTwo(uint32_t value)
{
    // Zero needs its own test because 0 & anything is 0.
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

// The output path is not touched until the picture has been read, checked, decoded and converted,
// so an earlier failure leaves an existing texture as it was.
int main(int argc, char** argv)
{
    PVRWriter::Format format = PVRWriter::Format::RGBA8888;
    std::string formatName;
    bool ccz = false;
    bool premultiply = false;
    std::vector<std::string> paths;
    CLI::App app("Writes the picture as a PVR v2 texture with one level.", kTextureProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--format", formatName, "Pixel format (default rgba8888)")
        ->type_name("rgba8888|rgba4444|rgb565|a8|pvrtc4|pvrtc2");
    app.add_flag("--ccz", ccz, "Wrap the texture in a CCZ container (implied when OUT ends in .ccz)");
    app.add_flag("--premultiply", premultiply, "Scale colours by alpha before converting");
    app.add_option("FILES", paths, "The PNG picture and the texture file to write")
        ->required()
        ->expected(2)
        ->option_text("IN.png OUT");
    // A status here means that the run ends at once with that exit code.
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    if (!formatName.empty()) {
        std::optional<PVRWriter::Format> named = PVRWriter::formatNamed(formatName);
        if (!named)
            return platform::CommandLine::usageError(app, "unknown format \"" + formatName + "\"");
        format = *named;
    }
    // Both indexes exist because the option above requires exactly two values.
    const std::string& input = paths[0];
    const std::string& output = paths[1];
    if (endsWith(output, ".ccz"))
        ccz = true;

    std::vector<uint8_t> source;
    if (!readFile(input, &source))
        return fail("cannot read " + input);
    // Refuses other image types before decoding, even ones that the decoder might accept.
    if (platform::Image::formatOfData(source) != platform::ImageFormat::PNG)
        return fail(input + " is not a PNG file");
    auto image = platform::Image::decode(source);
    if (!image)
        return fail(input + ": " + image.error().localizedDescription());
    // Refers into image, which has to stay alive while picture is used.
    const platform::Image& picture = **image;
    const bool powerOfTwo = isPowerOfTwo(picture.pixelWidth()) && isPowerOfTwo(picture.pixelHeight());
    // Stopped here because fileData would otherwise produce a header without pixels. Uncompressed
    // formats only get the warning below.
    if (!powerOfTwo && PVRWriter::isCompressed(format))
        return fail(input + ": PVRTC needs sides that are powers of two, not " + std::to_string(picture.pixelWidth())
            + "x" + std::to_string(picture.pixelHeight()));
    if (!powerOfTwo)
        std::fprintf(stderr, "qv-texture: warning: %ux%u is not a power of two; devices without NPOT refuse it\n",
            picture.pixelWidth(), picture.pixelHeight());

    std::vector<uint8_t> bytes = PVRWriter::fileData(picture, format, premultiply);
    // The container wraps the whole PVR file, header included, so this comes after fileData.
    if (ccz) {
        auto wrapped = CCZWriter::fileData(bytes);
        if (!wrapped)
            return fail("cannot compress: " + wrapped.error().localizedDescription());
        bytes = std::move(*wrapped);
    }
    std::string error;
    if (!writeFileAtomically(output, bytes, &error))
        return fail(error);
    return 0;
}
