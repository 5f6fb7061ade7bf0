// quillvale-content: writes the sample content pack.
//
//   quillvale-content --out DIR [--content SOURCES] [--bundle BUNDLE]
//
// SOURCES defaults to the repository's content/ folder. DIR gets the packed files (the
// art as ".pvr.ccz" textures with a texture catalog per texture folder) and
// their "manifest.json", with the UI assets' placeholder pictures; BUNDLE, when given, the
// resources the game ships (the string files, the UI library's placeholder pictures and the
// intro movie) with their own manifest, and the layout files of SOURCES/layouts in BUNDLE/layouts.
// Before writing, the definitions are loaded as the game loads them: a reference that
// does not resolve (named by its record and field) or a refused record is a mistake. The
// pack is written into a new folder beside DIR and renamed into its place once complete
// (an earlier pack there is replaced whole), so a failed pack leaves DIR as it was. Prints
// one line per file written (with progress on a terminal while packing); exits 1 on a
// mistake in the sources, 2 on wrong usage.

#include "ContentCheckinArt.h"
#include "ContentDetailArt.h"
#include "ContentIntroMovie.h"
#include "ContentLayouts.h"
#include "ContentLibraryArt.h"
#include "ContentListArt.h"
#include "ContentLoadSet.h"
#include "ContentLoadingArt.h"
#include "ContentLootArt.h"
#include "ContentManifest.h"
#include "ContentPack.h"
#include "ContentProducts.h"
#include "ContentSettingsArt.h"
#include "ContentStoreArt.h"
#include "ContentTextures.h"
#include "ContentTownScreenArt.h"
#include "ContentTrainScreenArt.h"
#include "ContentTutorialArt.h"
#include "ContentUIArt.h"
#include "ContentValidation.h"
#include "ContentWeatherArt.h"
#include "ContentWidgetArt.h"

#include "platform/foundation/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kContentProgram = "quillvale-content";

platform::Error packFolderError(const std::string& message)
{
    return platform::Error("ContentPackErrorDomain", 4,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

// A new, empty folder beside the output folder ("." + its name + ".partial-XXXXXX"),
// on the same file system so that the finished pack can be renamed into place.
platform::Expected<fs::path> stagingFolderFor(const fs::path& outDir)
{
    fs::path out = fs::absolute(outDir).lexically_normal();
    if (!out.has_filename())
        out = out.parent_path();
    std::error_code error;
    fs::create_directories(out.parent_path(), error);
    std::string pattern = (out.parent_path() / ("." + out.filename().string() + ".partial-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return packFolderError(out.parent_path().string() + ": " + std::strerror(errno));
    return fs::path(pattern);
}

// The finished pack takes the output folder's place whole; an earlier pack there is
// removed only once the new one is in place.
platform::Expected<void> moveIntoPlace(const fs::path& staging, const fs::path& outDir)
{
    const fs::path out = fs::absolute(outDir).lexically_normal();
    std::error_code error;
    fs::permissions(staging,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec,
        error);
    fs::path previous;
    if (fs::exists(out, error)) {
        previous = staging.string() + ".previous";
        fs::rename(out, previous, error);
        if (error)
            return packFolderError(out.string() + ": " + error.message());
    }
    fs::rename(staging, out, error);
    if (error) {
        std::error_code ignored;
        if (!previous.empty())
            fs::rename(previous, out, ignored);
        return packFolderError(out.string() + ": " + error.message());
    }
    if (!previous.empty())
        fs::remove_all(previous, error);
    return {};
}

// The bundle of string files the game reads before its first login, the UI library's pictures
// and the layout files.
platform::Expected<void> writeBundle(const std::string& outDir, const std::vector<std::string>& written,
    const std::string& bundleDir, const std::string& contentDir, const platform::Value& storeRecords)
{
    if (bundleDir.empty())
        return {};
    std::vector<std::string> shipped;
    for (const std::string& name : written)
        if (name.starts_with("strings_"))
            shipped.push_back(name);
    if (platform::Expected<void> bundled = ContentManifest::writeBundle(outDir, shipped, bundleDir); !bundled)
        return bundled.error();
    // The UI library's pictures are drawn in the bundle itself; its manifest is written
    // again over them too.
    platform::Expected<std::vector<std::string>> pictures = ContentUIArt::writeBundleImages(bundleDir);
    if (!pictures)
        return pictures.error();
    for (const std::string& name : *pictures)
        std::printf("wrote %s/%s\n", bundleDir.c_str(), name.c_str());
    shipped.insert(shipped.end(), pictures->begin(), pictures->end());
    platform::Expected<std::vector<std::string>> libraryPictures = ContentLibraryArt::writeBundleImages(bundleDir);
    if (!libraryPictures)
        return libraryPictures.error();
    for (const std::string& name : *libraryPictures)
        std::printf("wrote %s/%s\n", bundleDir.c_str(), name.c_str());
    shipped.insert(shipped.end(), libraryPictures->begin(), libraryPictures->end());
    platform::Expected<std::vector<std::string>> logo = ContentLoadingArt::writeBundleImages(bundleDir);
    if (!logo)
        return logo.error();
    for (const std::string& name : *logo)
        std::printf("wrote %s/%s\n", bundleDir.c_str(), name.c_str());
    shipped.insert(shipped.end(), logo->begin(), logo->end());
    platform::Expected<std::vector<std::string>> lootFiles = ContentLootArt::writeBundleFiles(bundleDir);
    if (!lootFiles)
        return lootFiles.error();
    for (const std::string& name : *lootFiles)
        std::printf("wrote %s/%s\n", bundleDir.c_str(), name.c_str());
    shipped.insert(shipped.end(), lootFiles->begin(), lootFiles->end());
    platform::Expected<std::vector<std::string>> weatherFiles = ContentWeatherArt::writeBundleFiles(bundleDir);
    if (!weatherFiles)
        return weatherFiles.error();
    for (const std::string& name : *weatherFiles)
        std::printf("wrote %s/%s\n", bundleDir.c_str(), name.c_str());
    shipped.insert(shipped.end(), weatherFiles->begin(), weatherFiles->end());
    platform::Expected<std::vector<std::string>> introMovie = ContentIntroMovie::writeBundleFiles(bundleDir);
    if (!introMovie)
        return introMovie.error();
    for (const std::string& name : *introMovie)
        std::printf("wrote %s/%s\n", bundleDir.c_str(), name.c_str());
    shipped.insert(shipped.end(), introMovie->begin(), introMovie->end());
    // Layouts are found by name in the bundle's "layouts" folder; the manifest names them too,
    // as it names every file of the bundle.
    platform::Expected<std::vector<std::string>> layouts = ContentLayouts::copyIntoBundle(contentDir, bundleDir);
    if (!layouts)
        return layouts.error();
    for (const std::string& name : *layouts)
        std::printf("wrote %s/%s\n", bundleDir.c_str(), name.c_str());
    shipped.insert(shipped.end(), layouts->begin(), layouts->end());
    // The store stand-in's products, for the content's real-money elements.
    if (!storeRecords.isNull()) {
        if (platform::Expected<void> products = ContentProducts::writeProducts(storeRecords, bundleDir); !products)
            return products.error();
        std::printf("wrote %s/%s\n", bundleDir.c_str(), ContentProducts::kFileName);
        shipped.push_back(ContentProducts::kFileName);
    }
    if (platform::Expected<void> bundled = ContentManifest::writeBundle(bundleDir, shipped, bundleDir); !bundled)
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
    std::vector<std::string> findings = ContentValidation::findings(pack->definitions(), pack->storeRecords());
    for (std::string& missing :
        ContentValidation::missingPetSounds(pack->definitions(), fs::path(contentDir) / "audio"))
        findings.push_back(std::move(missing));
    if (!findings.empty()) {
        for (const std::string& finding : findings)
            std::fprintf(stderr, "quillvale-content: %s\n", finding.c_str());
        std::fprintf(stderr, "quillvale-content: %zu problem(s) in the content; nothing written\n", findings.size());
        return 1;
    }
    platform::Expected<ContentTextures> art = ContentTextures::read(contentDir);
    if (!art)
        return platform::CommandLine::fail(kContentProgram, art.error().localizedDescription());
    // Every limit is checked before the first file is written.
    if (platform::Expected<void> fits = art->checkLimits(); !fits)
        return platform::CommandLine::fail(kContentProgram, fits.error().localizedDescription());
    if (!bundleDir.empty())
        if (platform::Expected<void> layouts = ContentLayouts::check(contentDir); !layouts)
            return platform::CommandLine::fail(kContentProgram, layouts.error().localizedDescription());
    platform::Expected<fs::path> staging = stagingFolderFor(outDir);
    if (!staging)
        return platform::CommandLine::fail(kContentProgram, staging.error().localizedDescription());
    // Whatever goes wrong from here leaves the output folder as it was.
    auto failStaged = [&](const platform::Error& error) {
        std::error_code ignored;
        fs::remove_all(*staging, ignored);
        return platform::CommandLine::fail(kContentProgram, error.localizedDescription());
    };
    platform::TerminalProgress progress("packing", pack->fileCount() + art->fileCount());
    auto advance = [&progress](const std::string& name) { progress.advance(name); };
    platform::Expected<std::vector<std::string>> written = pack->write(*staging, advance);
    platform::Expected<std::vector<std::string>> artWritten
        = written ? art->write(*staging, advance) : platform::Expected<std::vector<std::string>>(written.error());
    progress.finish();
    if (!written)
        return failStaged(written.error());
    if (!artWritten)
        return failStaged(artWritten.error());
    written->insert(written->end(), artWritten->begin(), artWritten->end());
    platform::Expected<std::vector<std::string>> uiAssets = ContentUIArt::writeUIAssets(*staging);
    if (!uiAssets)
        return failStaged(uiAssets.error());
    written->insert(written->end(), uiAssets->begin(), uiAssets->end());
    platform::Expected<std::vector<std::string>> townAssets = ContentTownScreenArt::writeUIAssets(*staging);
    if (!townAssets)
        return failStaged(townAssets.error());
    written->insert(written->end(), townAssets->begin(), townAssets->end());
    platform::Expected<std::vector<std::string>> tutorialAssets = ContentTutorialArt::writeUIAssets(*staging);
    if (!tutorialAssets)
        return failStaged(tutorialAssets.error());
    written->insert(written->end(), tutorialAssets->begin(), tutorialAssets->end());
    platform::Expected<std::vector<std::string>> celebrationArt = ContentLootArt::writeUIAssets(*staging);
    if (!celebrationArt)
        return failStaged(celebrationArt.error());
    written->insert(written->end(), celebrationArt->begin(), celebrationArt->end());
    platform::Expected<std::vector<std::string>> storeArt = ContentStoreArt::writeUIAssets(*staging);
    if (!storeArt)
        return failStaged(storeArt.error());
    written->insert(written->end(), storeArt->begin(), storeArt->end());
    platform::Expected<std::vector<std::string>> listArt = ContentListArt::writeUIAssets(*staging);
    if (!listArt)
        return failStaged(listArt.error());
    written->insert(written->end(), listArt->begin(), listArt->end());
    platform::Expected<std::vector<std::string>> loadSet = ContentLoadSet::write(contentDir, *staging);
    if (!loadSet)
        return failStaged(loadSet.error());
    written->insert(written->end(), loadSet->begin(), loadSet->end());
    platform::Expected<std::vector<std::string>> widgetAssets = ContentWidgetArt::writeUIAssets(*staging);
    if (!widgetAssets)
        return failStaged(widgetAssets.error());
    written->insert(written->end(), widgetAssets->begin(), widgetAssets->end());
    platform::Expected<std::vector<std::string>> detailAssets
        = ContentDetailArt::writeUIAssets(*staging, pack->definitions());
    if (!detailAssets)
        return failStaged(detailAssets.error());
    written->insert(written->end(), detailAssets->begin(), detailAssets->end());
    platform::Expected<std::vector<std::string>> trainAssets = ContentTrainScreenArt::writeUIAssets(*staging);
    if (!trainAssets)
        return failStaged(trainAssets.error());
    written->insert(written->end(), trainAssets->begin(), trainAssets->end());
    platform::Expected<std::vector<std::string>> checkinAssets = ContentCheckinArt::writeUIAssets(*staging);
    if (!checkinAssets)
        return failStaged(checkinAssets.error());
    written->insert(written->end(), checkinAssets->begin(), checkinAssets->end());
    platform::Expected<std::vector<std::string>> settingsAssets = ContentSettingsArt::writeUIAssets(*staging);
    if (!settingsAssets)
        return failStaged(settingsAssets.error());
    written->insert(written->end(), settingsAssets->begin(), settingsAssets->end());
    platform::Expected<std::vector<std::string>> loadingArt = ContentLoadingArt::writeUIAssets(*staging);
    if (!loadingArt)
        return failStaged(loadingArt.error());
    written->insert(written->end(), loadingArt->begin(), loadingArt->end());
    // Each picture is drawn by one art file: a name written twice would leave whichever came last.
    {
        std::vector<std::string> names = *written;
        std::sort(names.begin(), names.end());
        if (auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
            return failStaged(platform::Error("ContentPackErrorDomain", 1,
                platform::Value::dictionary({ { "NSLocalizedDescription",
                    "the pack's file " + *twice + " is written twice, by two art files" } })));
    }
    platform::Expected<std::vector<std::string>> listed = ContentManifest::writeForFolder(*staging);
    if (!listed)
        return failStaged(listed.error());
    if (platform::Expected<void> placed = moveIntoPlace(*staging, outDir); !placed)
        return failStaged(placed.error());
    for (const std::string& name : *written)
        std::printf("wrote %s/%s\n", outDir.c_str(), name.c_str());
    std::printf("wrote %s/%s (%zu resources)\n", outDir.c_str(), ContentManifest::kFileName, listed->size());
    if (platform::Expected<void> bundled = writeBundle(outDir, *written, bundleDir, contentDir, pack->storeRecords());
        !bundled)
        return platform::CommandLine::fail(kContentProgram, bundled.error().localizedDescription());
    std::printf("%zu definition records, %zu string languages, %zu sprite frames\n", pack->definitions().size(),
        pack->stringLanguageCount(), art->frameCount());
    return 0;
}
