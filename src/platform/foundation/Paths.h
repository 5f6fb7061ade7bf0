#pragma once

// The game's folders at run time. Everything the game writes lives under one data
// root: $QUILLVALE_HOME, else $XDG_DATA_HOME/quillvale, else ~/.local/share/quillvale.
// The read-only application bundle (built-in manifest, fonts, the intro movie) is
// share/quillvale beside the executable, or $QUILLVALE_BUNDLE.
//
// Folders are made on first use; paths are absolute UTF-8 text. Safe from any thread.

#include <string>

namespace platform {

class Paths {
public:
    // The data root and its folders.
    static std::string dataRoot();
    static std::string documentsDirectory(); // <root>/Documents
    static std::string libraryDirectory(); // <root>/Library
    static std::string cachesDirectory(); // <root>/Library/Caches
    static std::string preferencesDirectory(); // <root>/Library/Preferences
    static std::string temporaryDirectory(); // <root>/tmp

    // The application bundle: $QUILLVALE_BUNDLE, else <exe dir>/../share/quillvale,
    // else <exe dir>/share/quillvale (the first of the two that exists; the first when
    // neither does). Never created.
    static std::string bundleDirectory();

    // Forgets every path, so the next call reads the environment again (tests point
    // $QUILLVALE_HOME at a fresh folder and call this).
    static void reset();

    // "a" + "/" + "b" without doubling the separator.
    static std::string join(const std::string& folder, const std::string& name);
};

} // namespace platform
