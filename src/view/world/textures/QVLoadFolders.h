#pragma once

#include <string>
#include <vector>

// Which UI asset and texture folders a screen loads: by scale, and on a tablet the
// high-resolution UI assets as well. The start-up loader reads these folders; anything
// else that shows the game's art (the screen tools) picks them the same way.
struct QVLoadFolders {
    std::vector<std::string> uiAssetPrefixes;
    std::string textureFolder;
    static QVLoadFolders forScreen(float scale, bool isPad);
    // The folders of this device's main screen.
    static QVLoadFolders forThisDevice();
};
