#pragma once

// A plain PVRTC (version 1) encoder for the content tool and the tests: per block
// the colours A and B start as the ends of the main axis (in RGBA) of the pixels
// the block's colours reach once scaled up; each pixel takes the modulation whose
// blend of the decoded A and B pictures comes nearest, and a few rounds refit each
// block's ends by least squares to the codes chosen and choose again. 4 bpp uses
// the standard modulation, 2 bpp one bit a pixel (no punch-through, no
// interpolated 2 bpp blocks). Good enough for flat areas, gradients and edges;
// not a match for a tool that searches harder.

#include <cstdint>
#include <vector>

class PVRTCEncoder {
public:
    // `rgba`: width x height RGBA8888 pixels, rows in the order the data keeps them;
    // both sides powers of two. With `premultiplied` the colours are already scaled
    // by alpha and the written colours are kept from exceeding their alpha. The
    // level's bytes (ccPVRTCLevelLength of them); empty for sizes that cannot be
    // written or a depth other than 2 or 4.
    static std::vector<uint8_t> encode(
        const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool premultiplied);
};
