/*
 * Chooses asset folders from a scale and a tablet flag; only a scale of exactly 2 selects
 * "textures-hd".
 */
#include "view/world/textures/QVLoadFolders.h"

#include "platform/ui/Screen.h"

QVLoadFolders QVLoadFolders::forScreen(float scale, bool isPad)
{
    QVLoadFolders folders;
    folders.uiAssetPrefixes.push_back(scale == 2.0f ? "ui_assets-hd/" : "ui_assets/");
    // A tablet at scale 1 gets "ui_assets/" then "ui_assets-hd/", with plain "textures".
    if (isPad)
        folders.uiAssetPrefixes.push_back("ui_assets-hd/");
    folders.textureFolder = scale == 2.0f ? "textures-hd" : "textures";
    return folders;
}

QVLoadFolders QVLoadFolders::forThisDevice()
{
    return forScreen(platform::Screen::mainScreen().scale(),
        platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad);
}
