#pragma once

// PVRTC (version 1) texture data decoded in software, for GLs without the
// compressed formats: 4 bits per pixel (blocks of 4 x 4 pixels) and 2 bits per
// pixel (blocks of 8 x 4), with or without alpha.
//
// A level is a grid of 64-bit blocks stored in Morton (twiddled) order, at least
// 2 x 2 blocks however small the picture. Each block holds a modulation word
// (the first four bytes, little-endian) and a colour word (the next four):
//
//   colour bit 0       modulation mode
//   colour bits 1-15   colour A: bit 15 set: opaque RGB 5:5:4 (red 14-10, green 9-5,
//                      blue 4-1); clear: ARGB 3:4:4:3 (alpha 14-12, red 11-8,
//                      green 7-4, blue 3-1)
//   colour bits 16-31  colour B: bit 31 set: opaque RGB 5:5:5 (red 30-26, green 25-21,
//                      blue 20-16); clear: ARGB 3:4:4:4 (alpha 30-28, red 27-24,
//                      green 23-20, blue 19-16)
//
// Colours widen to 5 bits per channel and 4 bits of alpha by repeating their top
// bits (an opaque colour has alpha 15, a 3-bit alpha a becomes 2a). The A and B
// colours of all blocks make two small pictures that are scaled up bilinearly:
// a block's own colour falls on the pixel at (2, 2) of a 4 x 4 block, (4, 2) of an
// 8 x 4 one, and pixels between block centres blend the four nearest blocks, the
// grid wrapping around at the edges. Each pixel is then A and B mixed by its
// modulation weight w (in eighths: A x (8 - w) + B x w), the result widened to
// 8 bits with a single rounding at the end.
//
// 4 bpp: two bits a pixel, pixel (x, y) of the block at bits 2 (4y + x). Mode 0:
// the codes 0-3 weigh 0, 3, 5 and 8. Mode 1 (punch-through): 0, 4, 4 and 8, and
// code 2 makes the pixel fully transparent.
// 2 bpp: mode 0: one bit a pixel, pixel (x, y) at bit 8y + x, weighing 0 or 8.
// Mode 1: only the pixels with x + y even are stored, two bits each (weights 0, 3,
// 5, 8) in row order; the others take the mean of their stored neighbours, which
// may lie in the blocks around. The low bit of the code at (0, 0) picks the
// neighbours: clear, all four (left, right, above, below); set, the low bit of the
// code at (4, 0) chooses: set, the two above and below; clear, the two beside. A
// code whose low bit serves as such a flag counts by its high bit alone
// (weight 0 or 8).

#include <cstddef>
#include <cstdint>
#include <vector>

// Where block (x, y) of a level `blocksX` x `blocksY` blocks (powers of two) lies
// in its data, in blocks: the bits of y and x interleaved, y's lowest first, as far
// as the shorter side goes, the longer side's remaining bits above them.
uint32_t ccPVRTCBlockIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY);

// The bytes a level of `width` x `height` pixels takes at 2 or 4 bits per pixel,
// or 0 for any other depth.
size_t ccPVRTCLevelLength(uint32_t width, uint32_t height, uint32_t bitsPerPixel);

// Decodes one level into `out` (width x height RGBA8888 pixels, rows in the data's
// order). Without alpha every pixel is opaque. The colours come out as they were
// stored: premultiplied when the texture was written so. Returns false, leaving
// `out` empty, when a side is not a power of two (or is above 16384), the depth is
// not 2 or 4, or `length` is below the level's length; nothing past
// ccPVRTCLevelLength bytes is read.
bool ccDecodePVRTC(const uint8_t* data, size_t length, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
    bool hasAlpha, std::vector<uint8_t>* out);
