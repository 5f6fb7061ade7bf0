// quillvale-content: writes the sample content pack.
//
//   quillvale-content --out DIR [--content SOURCES]
//
// SOURCES defaults to the repository's content/ folder. Prints one line per file
// written; exits 1 on a mistake in the sources, 2 on wrong usage.

#include "ContentPack.h"

#include <cstdio>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quillvale-content --out DIR [--content SOURCES]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir;
    std::string contentDir = QV_CONTENT_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else if (arg == "--content" && i + 1 < argc)
            contentDir = argv[++i];
        else
            return usage();
    }
    if (outDir.empty())
        return usage();

    platform::Expected<ContentPack> pack = ContentPack::read(contentDir);
    if (!pack) {
        std::fprintf(stderr, "quillvale-content: %s\n", pack.error().localizedDescription().c_str());
        return 1;
    }
    platform::Expected<std::vector<std::string>> written = pack->write(outDir);
    if (!written) {
        std::fprintf(stderr, "quillvale-content: %s\n", written.error().localizedDescription().c_str());
        return 1;
    }
    for (const std::string& name : *written)
        std::printf("wrote %s/%s\n", outDir.c_str(), name.c_str());
    std::printf(
        "%zu definition records, %zu string languages\n", pack->definitions().size(), pack->stringLanguageCount());
    return 0;
}
