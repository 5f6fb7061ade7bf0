#pragma once

// The sample content packed as the game gets it (what quillvale-content writes), for
// the probes that play the sample pack.

#include <string>

namespace samplepack {

// The temporary folders "<prefix><pid>-..." whose process has ended (a run killed before
// it could remove its own), removed.
void removeFoldersLeftByEndedRuns(const std::string& prefix);

// Packs the repository's sample content into a new temporary folder named after the
// tool and this process ("<toolName>-content-<pid>-XXXXXX"), first removing those of
// runs that ended without removing theirs, and answers its path; empty when this build has no
// content tool or packing failed. With `withBundle` the application bundle (layouts and
// pictures) is written into its "bundle" folder too. The caller removes the folder.
std::string packSampleContent(const std::string& toolName, bool withBundle = false);

// The build's own pack of the sample content (packed once when the build runs, see
// tools/CMakeLists.txt: the game server's pack) copied into `packDir`, and its application
// bundle (the game's) into `bundleDir` unless that is empty; false when this build has no such pack or the copy failed.
bool copyBuiltSamplePack(const std::string& packDir, const std::string& bundleDir);

// The packed content a screen probe plays: the folder given, else the sample content packed
// now with its bundle, whose layouts and pictures then serve as the game's unless
// QUILLVALE_BUNDLE names a bundle. A pack made here is removed with this.
class ProbeContent {
public:
    ProbeContent() = default;
    ~ProbeContent();
    ProbeContent(const ProbeContent&) = delete;
    ProbeContent& operator=(const ProbeContent&) = delete;

    // Fills an empty `content` with the packed sample; false when it could not be packed.
    bool prepare(const std::string& toolName, std::string& content);

private:
    std::string m_packed;
};

} // namespace samplepack
