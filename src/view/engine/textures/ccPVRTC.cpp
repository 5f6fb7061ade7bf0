/*
 * Decodes PVRTC pictures of 2 or 4 bits per pixel to 8-bit RGBA on the CPU. The data is a grid of
 * 8-byte blocks, stored in the interleaved order that ccPVRTCBlockIndex computes, each with 32
 * bits of modulation and two colours. ccDecodePVRTC unpacks all blocks into arrays in grid order,
 * derives a weight for each pixel, and then mixes the two colours, interpolated from four blocks,
 * by that weight. The stages run one after the other because a pixel draws on neighbouring blocks,
 * wrapping round at the edges of the grid.
 */
#include "view/engine/textures/ccPVRTC.h"

#include <algorithm>
#include <array>

namespace {

// Large enough for any texture a GL here takes, small enough that the decoded
// picture and the arithmetic below stay within bounds.
constexpr uint32_t kPVRTCMaxSide = 16384;

// A block colour widened to 5 bits of red, green and blue and 4 bits of alpha.
struct PVRTCColour {
    // Plain ints, because the blend also uses this struct for its weighted sums, which reach 31 *
    // 32 = 992 with 8x4 blocks.
    int r, g, b, a;
};

int pvrtcWiden4To5(uint32_t value)
{
    // The top bit is repeated at the bottom so that the range is filled: 15 becomes 31 and 8
    // becomes 17. A plain shift would stop at 30.
    return int(value << 1 | value >> 3);
}

int pvrtcWiden3To5(uint32_t value)
{
    // The same with the top two bits: 7 becomes 31 and 4 becomes 18.
    return int(value << 2 | value >> 1);
}

PVRTCColour pvrtcColourA(uint32_t word)
{
    // Bit 15 marks an opaque colour, which spends the alpha bits on more colour. Blue is one bit
    // shorter than in colour B because bit 0 of the word is the block's mode flag.
    if (word & 0x8000)
        return { int(word >> 10 & 31), int(word >> 5 & 31), pvrtcWiden4To5(word >> 1 & 15), 15 };
    // Doubling three bits of alpha gives 0 to 14, so this form never reaches the full 15 of an
    // opaque colour.
    return { pvrtcWiden4To5(word >> 8 & 15), pvrtcWiden4To5(word >> 4 & 15), pvrtcWiden3To5(word >> 1 & 7),
        int(word >> 12 & 7) * 2 };
}

PVRTCColour pvrtcColourB(uint32_t word)
{
    uint32_t half = word >> 16;
    if (half & 0x8000)
        return { int(half >> 10 & 31), int(half >> 5 & 31), int(half & 31), 15 };
    return { pvrtcWiden4To5(half >> 8 & 15), pvrtcWiden4To5(half >> 4 & 15), pvrtcWiden4To5(half & 15),
        int(half >> 12 & 7) * 2 };
}

bool pvrtcIsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Little-endian whatever the host, and free of alignment demands on the data.
uint32_t pvrtcRead32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Share of colour B in eighths, indexed by a 2-bit code. In the punch-through table codes 1 and 2
// both mean an even mix; code 2 also makes the pixel transparent.
constexpr std::array<uint8_t, 4> kStandardWeights = { 0, 3, 5, 8 };
constexpr std::array<uint8_t, 4> kPunchThroughWeights = { 0, 4, 4, 8 };

} // namespace

uint32_t ccPVRTCBlockIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    // The bits of y and x alternate, y lowest, for as many bits as the shorter side has; what is
    // left of the longer side goes above them. In a 4x4 grid, x 1 and y 2 give 6. In an 8x4 grid,
    // x 5 and y 2 give the same 6 plus 5 / 4 = 1 shifted by 4, so 22. Both sides must be powers of
    // two.
    uint32_t shorter = std::min(blocksX, blocksY);
    uint32_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < shorter; bit <<= 1) {
        index |= (y & bit ? 1u : 0u) << shift++;
        index |= (x & bit ? 1u : 0u) << shift++;
    }
    uint32_t rest = (blocksX > blocksY ? x : y) / shorter;
    return index | rest << shift;
}

size_t ccPVRTCLevelLength(uint32_t width, uint32_t height, uint32_t bitsPerPixel)
{
    if (bitsPerPixel != 2 && bitsPerPixel != 4)
        return 0;
    // A level has at least two blocks each way, so a 4x4 picture at 4 bits still takes 2 * 2 * 8 =
    // 32 bytes, not 8.
    size_t blocksX = std::max<size_t>(width / (bitsPerPixel == 4 ? 4 : 8), 2);
    size_t blocksY = std::max<size_t>(height / 4, 2);
    return blocksX * blocksY * 8;
}

bool ccDecodePVRTC(const uint8_t* data, size_t length, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
    bool hasAlpha, std::vector<uint8_t>* out)
{
    // Cleared before the checks, so a refusal leaves it empty.
    out->clear();
    // The bit depth is tested before the length, because ccPVRTCLevelLength answers 0 for an
    // unknown depth and any length would pass that.
    if (!data || (bitsPerPixel != 2 && bitsPerPixel != 4) || !pvrtcIsPowerOfTwo(width) || !pvrtcIsPowerOfTwo(height)
        || width > kPVRTCMaxSide || height > kPVRTCMaxSide || length < ccPVRTCLevelLength(width, height, bitsPerPixel))
        return false;

    const uint32_t blockWidth = bitsPerPixel == 4 ? 4 : 8;
    const uint32_t blockHeight = 4;
    const uint32_t blocksX = std::max(width / blockWidth, 2u);
    const uint32_t blocksY = std::max(height / blockHeight, 2u);
    // The whole grid of blocks; a picture smaller than two blocks a side is its top left corner.
    const uint32_t gridWidth = blocksX * blockWidth;
    const uint32_t gridHeight = blocksY * blockHeight;

    // The blocks in grid order.
    std::vector<PVRTCColour> coloursA(size_t(blocksX) * blocksY);
    std::vector<PVRTCColour> coloursB(coloursA.size());
    std::vector<uint32_t> modulation(coloursA.size());
    std::vector<bool> modeSet(coloursA.size());
    for (uint32_t by = 0; by < blocksY; ++by) {
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            const uint8_t* block = data + size_t(ccPVRTCBlockIndex(bx, by, blocksX, blocksY)) * 8;
            // The second half of a block holds both colours, with the mode flag in bit 0; the
            // first half holds the modulation.
            uint32_t colour = pvrtcRead32(block + 4);
            size_t at = size_t(by) * blocksX + bx;
            coloursA[at] = pvrtcColourA(colour);
            coloursB[at] = pvrtcColourB(colour);
            modulation[at] = pvrtcRead32(block);
            modeSet[at] = (colour & 1) != 0;
        }
    }

    // Each pixel's modulation weight in 32nds (eighths times four), and whether
    // punch-through makes it transparent.
    std::vector<uint8_t> weights(size_t(gridWidth) * gridHeight);
    std::vector<bool> transparent(weights.size());
    auto pixelAt = [&](uint32_t x, uint32_t y) { return size_t(y) * gridWidth + x; };
    if (bitsPerPixel == 4) {
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                size_t at = size_t(by) * blocksX + bx;
                for (uint32_t y = 0; y < 4; ++y) {
                    for (uint32_t x = 0; x < 4; ++x) {
                        // Codes run row by row from the low bits: pixel (1, 2) of a block is found
                        // at a shift of 2 * (4 * 2 + 1) = 18.
                        uint32_t code = modulation[at] >> (2 * (4 * y + x)) & 3;
                        size_t pixel = pixelAt(bx * 4 + x, by * 4 + y);
                        weights[pixel] = uint8_t(4 * (modeSet[at] ? kPunchThroughWeights : kStandardWeights)[code]);
                        transparent[pixel] = modeSet[at] && code == 2;
                    }
                }
            }
        }
    } else {
        // First the stored weights; the pixels a block in mode 1 leaves out follow
        // once every block's stored ones are known, since their neighbours may lie
        // in the blocks around.
        enum Neighbours : uint8_t { kAllFour, kAboveAndBelow, kBeside };
        std::vector<Neighbours> neighbours(coloursA.size(), kAllFour);
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                size_t at = size_t(by) * blocksX + bx;
                uint32_t bits = modulation[at];
                if (!modeSet[at]) {
                    // In mode 0 each of the 32 pixels has one bit, which picks colour B or colour
                    // A outright.
                    for (uint32_t i = 0; i < 32; ++i)
                        weights[pixelAt(bx * 8 + i % 8, by * 4 + i / 8)] = (bits >> i & 1) ? 32 : 0;
                    continue;
                }
                // Bit 0 serves as a flag, so the code at the origin keeps only its high bit and
                // yields weight 0 or 32. With the flag clear, left-out pixels average all four
                // neighbours.
                const bool flagAtOrigin = (bits & 1) != 0;
                const bool flagAtFour = flagAtOrigin; // the code at (4, 0) is the third stored
                neighbours[at] = !flagAtOrigin ? kAllFour : (bits >> 4 & 1) ? kAboveAndBelow : kBeside;
                uint32_t stored = 0;
                for (uint32_t y = 0; y < 4; ++y) {
                    // Stored pixels form a checkerboard: even rows hold columns 0, 2, 4, 6 and odd
                    // rows 1, 3, 5, 7. That makes 16 codes of two bits, exactly the 32 available.
                    for (uint32_t x = y & 1; x < 8; x += 2, ++stored) {
                        uint32_t code = bits >> (2 * stored) & 3;
                        if ((x == 0 && y == 0) || (x == 4 && y == 0 && flagAtFour))
                            code = (code & 2) ? 3 : 0;
                        weights[pixelAt(bx * 8 + x, by * 4 + y)] = uint8_t(4 * kStandardWeights[code]);
                    }
                }
            }
        }
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                size_t at = size_t(by) * blocksX + bx;
                if (!modeSet[at])
                    continue;
                for (uint32_t y = 0; y < 4; ++y) {
                    // The other half of the checkerboard. Direct neighbours are all on the stored
                    // half or in a mode 0 block, so this pass never reads a weight it has written
                    // and the block order does not matter.
                    for (uint32_t x = (y & 1) ^ 1; x < 8; x += 2) {
                        uint32_t gx = bx * 8 + x, gy = by * 4 + y;
                        auto eighths = [&](uint32_t px, uint32_t py) { return weights[pixelAt(px, py)] / 4; };
                        // Adding the grid width before subtracting keeps column 0 from going below
                        // zero and leads it to the last column.
                        uint32_t left = eighths((gx + gridWidth - 1) % gridWidth, gy);
                        uint32_t right = eighths((gx + 1) % gridWidth, gy);
                        uint32_t above = eighths(gx, (gy + gridHeight - 1) % gridHeight);
                        uint32_t below = eighths(gx, (gy + 1) % gridHeight);
                        // Four weights in eighths add up to their average in 32nds: 8, 8, 3 and 5
                        // give 24, that is 6 eighths. With only two neighbours the sum is doubled
                        // to reach the same scale.
                        uint32_t sum = neighbours[at] == kAllFour ? left + right + above + below
                            : neighbours[at] == kAboveAndBelow    ? 2 * (above + below)
                                                                  : 2 * (left + right);
                        weights[pixelAt(gx, gy)] = uint8_t(sum);
                    }
                }
            }
        }
    }

    // Blend: the four block weights add up to 4 x blockWidth, the modulation to 32.
    const int scale = int(blockWidth * blockHeight) * 32;
    // Half the denominator is added to round to nearest. The largest product, 31 * 1024 * 255 for
    // 8x4 blocks, still fits an int.
    auto toByte = [scale](int value, int top) {
        int denominator = scale * top;
        return uint8_t((value * 255 + denominator / 2) / denominator);
    };
    out->resize(size_t(width) * height * 4);
    const uint32_t halfX = blockWidth / 2, halfY = blockHeight / 2;
    for (uint32_t y = 0; y < height; ++y) {
        // Block colours apply at the block's centre, so the position is moved back by half a block
        // to find the four blocks around it. With 4x4 blocks in a grid 16 wide, column 0 maps to
        // 14: block 3 with fx 2, mixed equally with block 0 across the edge.
        uint32_t qy = (y + gridHeight - halfY) % gridHeight;
        uint32_t by0 = qy / blockHeight, by1 = (by0 + 1) % blocksY;
        int fy = int(qy % blockHeight);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t qx = (x + gridWidth - halfX) % gridWidth;
            uint32_t bx0 = qx / blockWidth, bx1 = (bx0 + 1) % blocksX;
            int fx = int(qx % blockWidth);
            const size_t corners[4] = { size_t(by0) * blocksX + bx0, size_t(by0) * blocksX + bx1,
                size_t(by1) * blocksX + bx0, size_t(by1) * blocksX + bx1 };
            // Bilinear shares that add up to the block's area: fx 1 and fy 2 in a 4x4 block give
            // 6, 2, 6 and 2, together 16.
            const int cornerWeights[4] = { (int(blockWidth) - fx) * (int(blockHeight) - fy),
                fx * (int(blockHeight) - fy), (int(blockWidth) - fx) * fy, fx * fy };
            PVRTCColour a {}, b {};
            for (int i = 0; i < 4; ++i) {
                const PVRTCColour& ca = coloursA[corners[i]];
                const PVRTCColour& cb = coloursB[corners[i]];
                a.r += ca.r * cornerWeights[i], a.g += ca.g * cornerWeights[i];
                a.b += ca.b * cornerWeights[i], a.a += ca.a * cornerWeights[i];
                b.r += cb.r * cornerWeights[i], b.g += cb.g * cornerWeights[i];
                b.b += cb.b * cornerWeights[i], b.a += cb.a * cornerWeights[i];
            }
            // Weights are laid out by the grid's width but the output by the picture's, and the
            // two differ when the picture is narrower than two blocks.
            size_t pixel = pixelAt(x, y);
            int w = weights[pixel];
            uint8_t* target = out->data() + (size_t(y) * width + x) * 4;
            target[0] = toByte(a.r * (32 - w) + b.r * w, 31);
            target[1] = toByte(a.g * (32 - w) + b.g * w, 31);
            target[2] = toByte(a.b * (32 - w) + b.b * w, 31);
            // Without alpha the pixel is opaque even where punch-through would clear it. Alpha has
            // 15 as its top value, not 31.
            target[3] = !hasAlpha ? 255 : transparent[pixel] ? 0 : toByte(a.a * (32 - w) + b.a * w, 15);
        }
    }
    return true;
}
