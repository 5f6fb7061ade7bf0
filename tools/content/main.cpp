// quillvale-content: writes the sample content pack.
//
//   quillvale-content --out DIR [--content SOURCES] [--bundle BUNDLE]
//
// SOURCES defaults to the repository's content/ folder. DIR gets the packed files and
// their "manifest.json"; BUNDLE, when given, the resources the game ships (the string
// files) with their own manifest. Before writing, the definitions are loaded as the
// game loads them: a reference that does not resolve (named by its record and field)
// or a refused record is a mistake. Prints one line per file written; exits 1 on a
// mistake in the sources, 2 on wrong usage.

#include "ContentManifest.h"
#include "ContentPack.h"
#include "ContentValidation.h"

#include <cstdio>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quillvale-content --out DIR [--content SOURCES] [--bundle BUNDLE]\n");
    return 2;
}

// The pack's manifest, and the bundle of string files the game reads before its first login.
platform::Expected<void> writeManifests(
    const std::string& outDir, const std::vector<std::string>& written, const std::string& bundleDir)
{
    platform::Expected<std::vector<std::string>> listed = ContentManifest::writeForFolder(outDir);
    if (!listed)
        return listed.error();
    std::printf("wrote %s/%s (%zu resources)\n", outDir.c_str(), ContentManifest::kFileName, listed->size());
    if (bundleDir.empty())
        return {};
    std::vector<std::string> shipped;
    for (const std::string& name : written)
        if (name.starts_with("strings_"))
            shipped.push_back(name);
    if (platform::Expected<void> bundled = ContentManifest::writeBundle(outDir, shipped, bundleDir); !bundled)
        return bundled.error();
    std::printf("wrote %s/%s (%zu resources)\n", bundleDir.c_str(), ContentManifest::kFileName, shipped.size());
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir;
    std::string contentDir = QV_CONTENT_DIR;
    std::string bundleDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else if (arg == "--content" && i + 1 < argc)
            contentDir = argv[++i];
        else if (arg == "--bundle" && i + 1 < argc)
            bundleDir = argv[++i];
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
    std::vector<std::string> findings = ContentValidation::findings(pack->definitions());
    if (!findings.empty()) {
        for (const std::string& finding : findings)
            std::fprintf(stderr, "quillvale-content: %s\n", finding.c_str());
        std::fprintf(
            stderr, "quillvale-content: %zu problem(s) in the definitions; nothing written\n", findings.size());
        return 1;
    }
    platform::Expected<std::vector<std::string>> written = pack->write(outDir);
    if (!written) {
        std::fprintf(stderr, "quillvale-content: %s\n", written.error().localizedDescription().c_str());
        return 1;
    }
    for (const std::string& name : *written)
        std::printf("wrote %s/%s\n", outDir.c_str(), name.c_str());
    if (platform::Expected<void> manifests = writeManifests(outDir, *written, bundleDir); !manifests) {
        std::fprintf(stderr, "quillvale-content: %s\n", manifests.error().localizedDescription().c_str());
        return 1;
    }
    std::printf(
        "%zu definition records, %zu string languages\n", pack->definitions().size(), pack->stringLanguageCount());
    return 0;
}
