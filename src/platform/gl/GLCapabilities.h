#pragma once

// What the GL driver offers, read once from a context. Tests pin a set of
// capabilities so that code choosing between paths (non-power-of-two textures,
// vertex array objects, compressed formats) can be driven either way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct GLCapabilities {
    std::string vendor;
    std::string renderer;
    std::string version;
    std::vector<std::string> extensions; // sorted
    int32_t maxTextureSize = 0;
    bool supportsNPOT = false;
    bool supportsVertexArrayObjects = false;
    bool supportsPVRTC = false;
    bool supportsFramebufferObject = false;
    bool supportsBGRA8888 = false;

    // The largest texture side the phone's graphics chip takes. The driver here offers far
    // more (llvmpipe: 16384), but the engine sizes whole atlas pages by the maximum, and a
    // 16384-pixel page is half a gigabyte: the capabilities read from a context are held to
    // the device's figure.
    static constexpr int32_t deviceMaxTextureSize = 2048;

    bool hasExtension(std::string_view name) const;

    // Reads the capabilities of the context current on this thread (which must exist).
    static GLCapabilities probe();
    // The same reading from whatever context is current, ours or a window system's.
    static GLCapabilities readCurrentContext();
    // What the engine should assume: the pinned set when one is pinned, else the
    // current context's (empty capabilities when there is no current context).
    static GLCapabilities current();
    static void pin(GLCapabilities capabilities);
    static void unpin();
    static std::optional<GLCapabilities> pinned();
};

} // namespace platform
