#pragma once

// The sample pack's art: placeholder pictures (flat shapes in a colour of their
// own, with a darker rim and a light mark in the top-left corner, so a turned or
// mirrored frame shows) for every frame named in textures/catalog.json, packed
// into RGBA4444 ".pvr.ccz" textures with a texture catalog per folder:
// "textures-hd/" at the sizes given and "textures/" at half size (the town's pictures
// drawn at the HD size and averaged down). The pet rig's bone parts are drawn by the
// rig's own painter.

#include "RigSample.h"

#include "platform/foundation/Error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class ContentTextures {
public:
    struct Frame {
        std::string name;
        uint32_t width = 0;
        uint32_t height = 0;
        bool diamond = false;
        std::array<uint8_t, 4> colour {};
        // Draws the frame's own picture instead of the flat shape (the rig's bone parts).
        content::RigPartPainter painter;
        // The painter is the town's: its SD picture is the HD one halved. It draws on a
        // canvas of `canvasWidth` x `canvasHeight` pixels, of which the frame keeps `width` x
        // `height` from (`canvasX`, `canvasY`).
        bool town = false;
        uint32_t canvasWidth = 0;
        uint32_t canvasHeight = 0;
        uint32_t canvasX = 0;
        uint32_t canvasY = 0;
    };
    struct Texture {
        std::string name; // "world_0": written as "<folder>/world_0.pvr.ccz"
        std::vector<Frame> frames;
    };

    // Reads textures/catalog.json when there is one (none: no art). A frame given
    // twice, of a size of 0 or above 2048, or a name that is not plain ASCII is a
    // mistake naming the frame.
    static platform::Expected<ContentTextures> read(const std::filesystem::path& contentDir);

    // Whether the art fits what one texture catalog holds (65535 names, textures of at
    // most 2048 x 2048 in both folders); checked before anything is written.
    platform::Expected<void> checkLimits() const;

    // Writes both folders' textures and their catalogs ("textures-hd.catalog.ltc.gz",
    // "textures.catalog.ltc.gz"); returns the names written.
    platform::Expected<std::vector<std::string>> write(
        const std::filesystem::path& outDir, const std::function<void(const std::string&)>& onWritten = {}) const;
    // A town picture `width` x `height` HD pixels at 1/`divisor` of that size (straight
    // RGBA, rows from the top): drawn at HD size and averaged down, so every size shows
    // the whole picture.
    static std::vector<uint8_t> townPicture(
        const content::RigPartPainter& painter, uint32_t width, uint32_t height, uint32_t divisor);

    size_t fileCount() const { return m_textures.empty() ? 0 : 2 * (m_textures.size() + 1); }
    size_t frameCount() const;

private:
    std::vector<Texture> m_textures;
};
