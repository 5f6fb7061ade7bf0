// quillvale-content: writes the sample content pack.
//
//   quillvale-content --out DIR [--content SOURCES] [--bundle BUNDLE]
//
// SOURCES defaults to the repository's content/ folder. DIR gets the packed files (the
// art as ".pvr.ccz" textures with a texture catalog per texture folder) and
// their "manifest.json"; BUNDLE, when given, the resources the game ships (the string
// files) with their own manifest. Before writing, the definitions are loaded as the
// game loads them: a reference that does not resolve (named by its record and field)
// or a refused record is a mistake. Prints one line per file written (with progress
// on a terminal while packing); exits 1 on a mistake in the sources, 2 on wrong usage.

#include "ContentManifest.h"
#include "ContentPack.h"
#include "ContentTextures.h"
#include "ContentValidation.h"

#include "platform/foundation/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kContentProgram = "quillvale-content";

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
    CLI::App app(
        "Packs the sample content sources into the files the game downloads, with their manifest.", kContentProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--out", outDir, "Folder for the packed files and their manifest.json")->required();
    app.add_option("--content", contentDir, "The content sources (default: the repository's content/)");
    app.add_option("--bundle", bundleDir, "Folder for the resources the game ships (the string files)");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;

    platform::Expected<ContentPack> pack = ContentPack::read(contentDir);
    if (!pack)
        return platform::CommandLine::fail(kContentProgram, pack.error().localizedDescription());
    std::vector<std::string> findings = ContentValidation::findings(pack->definitions());
    if (!pack->storeRecords().isNull()) {
        std::vector<std::string> store = ContentValidation::storeFindings(pack->storeRecords(), pack->definitions());
        findings.insert(findings.end(), store.begin(), store.end());
    }
    if (!findings.empty()) {
        for (const std::string& finding : findings)
            std::fprintf(stderr, "quillvale-content: %s\n", finding.c_str());
        std::fprintf(
            stderr, "quillvale-content: %zu problem(s) in the definitions; nothing written\n", findings.size());
        return 1;
    }
    platform::Expected<ContentTextures> art = ContentTextures::read(contentDir);
    if (!art)
        return platform::CommandLine::fail(kContentProgram, art.error().localizedDescription());
    platform::TerminalProgress progress("packing", pack->fileCount() + art->fileCount());
    auto advance = [&progress](const std::string& name) { progress.advance(name); };
    platform::Expected<std::vector<std::string>> written = pack->write(outDir, advance);
    platform::Expected<std::vector<std::string>> artWritten
        = written ? art->write(outDir, advance) : platform::Expected<std::vector<std::string>>(written.error());
    progress.finish();
    if (!written)
        return platform::CommandLine::fail(kContentProgram, written.error().localizedDescription());
    if (!artWritten)
        return platform::CommandLine::fail(kContentProgram, artWritten.error().localizedDescription());
    written->insert(written->end(), artWritten->begin(), artWritten->end());
    for (const std::string& name : *written)
        std::printf("wrote %s/%s\n", outDir.c_str(), name.c_str());
    if (platform::Expected<void> manifests = writeManifests(outDir, *written, bundleDir); !manifests)
        return platform::CommandLine::fail(kContentProgram, manifests.error().localizedDescription());
    std::printf("%zu definition records, %zu string languages, %zu sprite frames\n", pack->definitions().size(),
        pack->stringLanguageCount(), art->frameCount());
    return 0;
}
