// qv-texture: writes a PNG picture as an uncompressed PVR (version 2) texture,
// optionally in a CCZ container, in one of the pixel formats the game uses.

#include "CCZWriter.h"
#include "PVRWriter.h"

#include "platform/graphics/Image.h"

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

constexpr int kExitBadInput = 2;

void printUsage(FILE* to)
{
    std::fprintf(to,
        "usage: qv-texture [--format rgba8888|rgba4444|rgb565|a8] [--ccz] [--premultiply] IN.png OUT\n"
        "  Writes the picture as an uncompressed PVR v2 texture with one level.\n"
        "  --format       pixel format (default rgba8888)\n"
        "  --ccz          wrap the texture in a CCZ container (implied when OUT ends in .ccz)\n"
        "  --premultiply  scale colours by alpha before converting\n");
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "qv-texture: %s\n", message.c_str());
    return kExitBadInput;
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
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = "cannot create a file beside " + path;
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // mkstemp makes the file private; a texture is an ordinary file.
    ok = ok && ::chmod(temp.c_str(), 0644) == 0;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    PVRWriter::Format format = PVRWriter::Format::RGBA8888;
    bool ccz = false;
    bool premultiply = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(stdout);
            return 0;
        } else if (argument == "--format") {
            if (i + 1 >= argc)
                return fail("--format needs a value");
            std::optional<PVRWriter::Format> named = PVRWriter::formatNamed(argv[++i]);
            if (!named)
                return fail(std::string("unknown format \"") + argv[i] + "\"");
            format = *named;
        } else if (argument == "--ccz") {
            ccz = true;
        } else if (argument == "--premultiply") {
            premultiply = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            printUsage(stderr);
            return fail("unknown option " + argument);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.size() != 2) {
        printUsage(stderr);
        return fail("expected IN.png and OUT");
    }
    const std::string& input = paths[0];
    const std::string& output = paths[1];
    if (endsWith(output, ".ccz"))
        ccz = true;

    std::vector<uint8_t> source;
    if (!readFile(input, &source))
        return fail("cannot read " + input);
    if (platform::Image::formatOfData(source) != platform::ImageFormat::PNG)
        return fail(input + " is not a PNG file");
    auto image = platform::Image::decode(source);
    if (!image)
        return fail(input + ": " + image.error().localizedDescription());
    const platform::Image& picture = **image;
    if (!isPowerOfTwo(picture.pixelWidth()) || !isPowerOfTwo(picture.pixelHeight()))
        std::fprintf(stderr, "qv-texture: warning: %ux%u is not a power of two; devices without NPOT refuse it\n",
            picture.pixelWidth(), picture.pixelHeight());

    std::vector<uint8_t> bytes = PVRWriter::fileData(picture, format, premultiply);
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
