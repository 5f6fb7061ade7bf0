/*
 * Turns RGBA pixels into the 8-byte blocks of a PVRTC level by alternating two steps: pick a
 * modulation code per pixel while the end colours are held, then refit the end colours while the
 * codes are held. The lambdas in PVRTCEncoder::encode share its local vectors: unrounded ends per
 * block, their packed form, the codes and the output bytes. Ends have to be packed before codes
 * are chosen from them. The output bytes double as scratch input for the decoder, so the real
 * blocks are written last.
 */
#include "PVRTCEncoder.h"

#include "view/engine/textures/ccPVRTC.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Vec4 = std::array<double, 4>;

// Clearing the lowest set bit leaves nothing of a power of two: 64 & 63 is 0, while 96 & 95 is 64.
bool encoderIsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Rounds to the nearest of top + 1 levels: 128 with top 31 gives 15.56, so 16. Clamping first
// keeps the result inside the channel's bits.
uint32_t encoderQuantize(double value, uint32_t top)
{
    return uint32_t(std::lround(std::clamp(value, 0.0, 255.0) * top / 255.0));
}

// The 8-bit values the decoder makes of n-bit channels (widened to 5 bits first).
double encoderExpand5(uint32_t value)
{
    return value * 255.0 / 31.0;
}
// The top bit is repeated at the bottom so that 15 widens to 31 and full intensity stays 255; 8
// becomes 17, about 140.
double encoderExpand4(uint32_t value)
{
    return encoderExpand5(value << 1 | value >> 3);
}
// Here the two top bits fill the gap: 5 (101) becomes 22 (10110), about 181.
double encoderExpand3(uint32_t value)
{
    return encoderExpand5(value << 2 | value >> 1);
}

// The largest n-bit channel value whose 8-bit form stays within `limit`.
uint32_t encoderFitUnder(uint32_t quantized, double limit, double (*expand)(uint32_t))
{
    // The 0.5 of slack absorbs rounding to 8 bits. With limit 102 a 4-bit 7 expands to 115 and
    // drops to 6, about 99. Zero ends the loop whatever the limit.
    while (quantized > 0 && expand(quantized) > limit + 0.5)
        --quantized;
    return quantized;
}

// Colour A in its 15 bits (bit 0, the mode, left clear) or colour B in its 16.
uint32_t encoderPackColour(const Vec4& colour, bool isB, bool premultiplied)
{
    // Nearly opaque colours take the form without alpha, marked by bit 15. The other form reaches
    // only 7 * 34 = 238, so from 247 on 255 is the nearer alpha.
    if (colour[3] >= 247) {
        uint32_t r = encoderQuantize(colour[0], 31), g = encoderQuantize(colour[1], 31);
        return isB ? (0x8000 | r << 10 | g << 5 | encoderQuantize(colour[2], 31))
                   : (0x8000 | r << 10 | g << 5 | encoderQuantize(colour[2], 15) << 1);
    }
    // Three bits of alpha in steps of 34: 100 gives 2.94, so 3, which stands for 102. Being at
    // most 7, it leaves bit 15 clear, the mark of the translucent form.
    uint32_t a = std::min<uint32_t>(uint32_t(std::lround(std::max(colour[3], 0.0) / 34.0)), 7);
    uint32_t r = encoderQuantize(colour[0], 15), g = encoderQuantize(colour[1], 15);
    uint32_t b = isB ? encoderQuantize(colour[2], 15) : encoderQuantize(colour[2], 7);
    // Colour and alpha are rounded separately, so a channel could end up above its alpha. The
    // limit is the alpha as it will decode, not the one asked for.
    if (premultiplied) {
        double alpha = a * 34.0;
        r = encoderFitUnder(r, alpha, encoderExpand4);
        g = encoderFitUnder(g, alpha, encoderExpand4);
        b = encoderFitUnder(b, alpha, isB ? encoderExpand4 : encoderExpand3);
    }
    return isB ? (a << 12 | r << 8 | g << 4 | b) : (a << 12 | r << 8 | g << 4 | b << 1);
}

// Low byte first on any host. The caller makes sure that four bytes exist from offset on.
void encoderPut32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

std::vector<uint8_t> PVRTCEncoder::encode(
    const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool premultiplied)
{
    // The size_t product keeps large sides from overflowing 32 bits. Surplus bytes in rgba are
    // ignored.
    if ((bitsPerPixel != 2 && bitsPerPixel != 4) || !encoderIsPowerOfTwo(width) || !encoderIsPowerOfTwo(height)
        || rgba.size() < size_t(width) * height * 4)
        return {};
    // A block is 64 bits at either depth, hence 4x4 pixels at 4 bpp and 8x4 at 2 bpp.
    const uint32_t blockWidth = bitsPerPixel == 4 ? 4 : 8;
    // At least two blocks each way: a 4x4 picture at 4 bpp is encoded on an 8x8 grid. cornerShare
    // and refit rely on this, since a block and its right or lower neighbour must be different
    // blocks.
    const uint32_t blocksX = std::max(width / blockWidth, 2u);
    const uint32_t blocksY = std::max(height / 4, 2u);
    const uint32_t gridWidth = blocksX * blockWidth;
    const uint32_t gridHeight = blocksY * 4;
    // A picture smaller than the grid repeats across it.
    auto source = [&](int x, int y) {
        // The double modulo brings negative coordinates into range: -2 on a grid of 8 becomes 6.
        // Grid and picture sides are powers of two, so the grid is a whole multiple of the picture
        // and the repeat has no seam.
        uint32_t sx = uint32_t((x % int(gridWidth) + int(gridWidth)) % int(gridWidth)) % width;
        uint32_t sy = uint32_t((y % int(gridHeight) + int(gridHeight)) % int(gridHeight)) % height;
        const uint8_t* p = rgba.data() + (size_t(sy) * width + sx) * 4;
        return Vec4 { double(p[0]), double(p[1]), double(p[2]), double(p[3]) };
    };

    // First ends: per block, the main axis of the pixels its colours reach (the block
    // and half a block around it), A at the low end and B at the high.
    const size_t blockCount = size_t(blocksX) * blocksY;
    // Kept as unrounded doubles in row order; only packEnds rounds them, so rounding errors don't
    // build up over the refit rounds.
    std::vector<Vec4> endsA(blockCount), endsB(blockCount);
    for (uint32_t by = 0; by < blocksY; ++by) {
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            std::vector<Vec4> pixels;
            for (int y = int(by * 4) - 2; y < int(by * 4) + 6; ++y)
                for (int x = int(bx * blockWidth) - int(blockWidth / 2);
                     x < int((bx + 1) * blockWidth + blockWidth / 2); ++x)
                    pixels.push_back(source(x, y));
            Vec4 mean {};
            for (const Vec4& p : pixels)
                for (int c = 0; c < 4; ++c)
                    mean[c] += p[c] / double(pixels.size());
            // Left as sums, not divided by the pixel count: the axis is normalised below, so the
            // scale drops out.
            double covariance[4][4] = {};
            for (const Vec4& p : pixels)
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        covariance[i][j] += (p[i] - mean[i]) * (p[j] - mean[j]);
            int widest = 0; // start from the channel that varies most
            for (int i = 1; i < 4; ++i)
                if (covariance[i][i] > covariance[widest][widest])
                    widest = i;
            Vec4 axis {};
            axis[widest] = 1;
            // Power iteration: multiplying by the covariance again and again turns the vector
            // towards the direction of greatest spread.
            for (int iteration = 0; iteration < 12; ++iteration) {
                Vec4 next {};
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        next[i] += covariance[i][j] * axis[j];
                double length
                    = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2] + next[3] * next[3]);
                // In a flat window the covariance is zero. The axis then stays on one channel, low
                // and high stay 0, and both ends become the mean.
                if (length < 1e-9)
                    break;
                for (int i = 0; i < 4; ++i)
                    axis[i] = next[i] / length;
            }
            // A is the darker end and B the brighter in every block: neighbours blend
            // their A and B pictures, and ends swapped between them would meet in the middle.
            if (axis[0] * 0.3 + axis[1] * 0.59 + axis[2] * 0.11 + axis[3] * 0.5 < 0)
                for (double& component : axis)
                    component = -component;
            // Distances along the axis from the mean, which itself lies at 0. For a window half
            // black and half white the mean is 127.5, and the two extremes land on 0 and 255 in
            // each colour channel.
            double low = 0, high = 0;
            for (const Vec4& p : pixels) {
                double t = 0;
                for (int c = 0; c < 4; ++c)
                    t += (p[c] - mean[c]) * axis[c];
                low = std::min(low, t);
                high = std::max(high, t);
            }
            // The extremes combine all four channels, so a single channel can overshoot its range
            // and is clamped.
            for (int c = 0; c < 4; ++c) {
                endsA[size_t(by) * blocksX + bx][c] = std::clamp(mean[c] + axis[c] * low, 0.0, 255.0);
                endsB[size_t(by) * blocksX + bx][c] = std::clamp(mean[c] + axis[c] * high, 0.0, 255.0);
            }
        }
    }

    // writeBlocks stores 8 bytes for each block of the grid, so this length has to cover blocksX *
    // blocksY * 8.
    const size_t levelLength = ccPVRTCLevelLength(width, height, bitsPerPixel);
    std::vector<uint8_t> data(levelLength, 0);
    std::vector<uint32_t> colours(blockCount);
    // Colour A goes in the low half of the word and B in the high half. Run this after each change
    // to the ends, or writeBlocks stores stale colours.
    auto packEnds = [&] {
        for (size_t i = 0; i < blockCount; ++i)
            colours[i] = encoderPackColour(endsA[i], false, premultiplied)
                | encoderPackColour(endsB[i], true, premultiplied) << 16;
    };
    // Writes the modulation word first, then the colours. The vectors here are in row order;
    // ccPVRTCBlockIndex gives the block's place in the data.
    auto writeBlocks = [&](auto modulationOf) {
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                size_t offset = size_t(ccPVRTCBlockIndex(bx, by, blocksX, blocksY)) * 8;
                encoderPut32(data, offset, modulationOf(bx, by));
                encoderPut32(data, offset + 4, colours[size_t(by) * blocksX + bx]);
            }
        }
    };

    // Each pixel's modulation code, chosen against the A and B pictures exactly as the
    // decoder scales them up (every pixel modulated fully one way, then the other).
    static constexpr double kWeights4[4] = { 0, 3, 5, 8 };
    static constexpr double kWeights2[2] = { 0, 8 };
    // Weights are B's share in eighths: at 4 bpp, code 1 between A = 100 and B = 180 gives (100 *
    // 5 + 180 * 3) / 8 = 130.
    const double* weights = bitsPerPixel == 4 ? kWeights4 : kWeights2;
    const uint32_t codeCount = bitsPerPixel == 4 ? 4 : 2;
    std::vector<uint8_t> codes(size_t(gridWidth) * gridHeight);
    // Overwrites data with trial blocks and leaves it with every modulation bit set. Comparing
    // against decoded pictures means that the codes also make up for the rounding of the packed
    // colours.
    auto chooseModulation = [&] {
        std::vector<uint8_t> pictureA, pictureB;
        writeBlocks([](uint32_t, uint32_t) { return 0u; });
        ccDecodePVRTC(data.data(), data.size(), gridWidth, gridHeight, bitsPerPixel, true, &pictureA);
        writeBlocks([](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
        ccDecodePVRTC(data.data(), data.size(), gridWidth, gridHeight, bitsPerPixel, true, &pictureB);
        for (uint32_t y = 0; y < gridHeight; ++y) {
            for (uint32_t x = 0; x < gridWidth; ++x) {
                Vec4 wanted = source(int(x), int(y));
                const uint8_t* pa = pictureA.data() + (size_t(y) * gridWidth + x) * 4;
                const uint8_t* pb = pictureB.data() + (size_t(y) * gridWidth + x) * 4;
                uint8_t best = 0;
                double bestError = 1e300;
                for (uint32_t code = 0; code < codeCount; ++code) {
                    double error = 0;
                    for (int c = 0; c < 4; ++c) {
                        double value = (pa[c] * (8 - weights[code]) + pb[c] * weights[code]) / 8;
                        error += (value - wanted[c]) * (value - wanted[c]);
                    }
                    // Strictly less, so a tie keeps the lower code; where A and B are equal the
                    // pixel gets code 0.
                    if (error < bestError)
                        bestError = error, best = uint8_t(code);
                }
                codes[size_t(y) * gridWidth + x] = best;
            }
        }
    };

    // Then, with the codes held, each block's ends in turn are fitted by least squares
    // to what the pixels they reach still lack after the other blocks' share.
    const int halfX = int(blockWidth / 2);
    // Takes coordinates inside the grid, as a single added grid length is all that guards against
    // negatives. A block's colour sits at its centre pixel: at 4 bpp, x = 5 gives qx = 3 and fx =
    // 0.75, so block 0 has 0.25 of the pixel horizontally and block 1 has 0.75.
    auto cornerShare = [&](int x, int y, uint32_t bx, uint32_t by) {
        // The bilinear weight of block (bx, by) at pixel (x, y), as the decoder gives it.
        int qx = (x - halfX + int(gridWidth)) % int(gridWidth), qy = (y - 2 + int(gridHeight)) % int(gridHeight);
        uint32_t bx0 = uint32_t(qx) / blockWidth, by0 = uint32_t(qy) / 4;
        double fx = double(qx % int(blockWidth)) / blockWidth, fy = double(qy % 4) / 4;
        double wx = bx == bx0 ? 1 - fx : bx == (bx0 + 1) % blocksX ? fx : 0;
        double wy = by == by0 ? 1 - fy : by == (by0 + 1) % blocksY ? fy : 0;
        return wx * wy;
    };
    // Ends are updated in place, so later blocks are fitted against the neighbours' new ends.
    // packEnds must follow before the result shows in the colours.
    auto refit = [&] {
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                size_t block = size_t(by) * blocksX + bx;
                double aa = 0, ab = 0, bb = 0;
                Vec4 ra {}, rb {};
                // The window is two blocks wide and high, so even on the smallest grid wrapping
                // visits no pixel twice.
                for (int y = int(by * 4) - 2; y < int(by * 4) + 6; ++y) {
                    for (int x = int(bx * blockWidth) - halfX; x < int((bx + 1) * blockWidth) + halfX; ++x) {
                        int gx = (x + int(gridWidth)) % int(gridWidth), gy = (y + int(gridHeight)) % int(gridHeight);
                        double w = cornerShare(gx, gy, bx, by);
                        if (w <= 0)
                            continue;
                        double m = weights[codes[size_t(gy) * gridWidth + gx]] / 8;
                        Vec4 rest = source(gx, gy);
                        int qx = (gx - halfX + int(gridWidth)) % int(gridWidth);
                        int qy = (gy - 2 + int(gridHeight)) % int(gridHeight);
                        uint32_t bx0 = uint32_t(qx) / blockWidth, by0 = uint32_t(qy) / 4;
                        // The four blocks blended at this pixel. Taking away the other three's
                        // share leaves what this block has to supply.
                        for (uint32_t ny : { by0, (by0 + 1) % blocksY }) {
                            for (uint32_t nx : { bx0, (bx0 + 1) % blocksX }) {
                                if (nx == bx && ny == by)
                                    continue;
                                double share = cornerShare(gx, gy, nx, ny);
                                size_t other = size_t(ny) * blocksX + nx;
                                for (int c = 0; c < 4; ++c)
                                    rest[c] -= share * ((1 - m) * endsA[other][c] + m * endsB[other][c]);
                            }
                        }
                        // Sums for the 2x2 normal equations, minimising the squared error of w *
                        // ((1 - m) * A + m * B) against rest.
                        aa += w * w * (1 - m) * (1 - m);
                        ab += w * w * (1 - m) * m;
                        bb += w * w * m * m;
                        for (int c = 0; c < 4; ++c) {
                            ra[c] += w * (1 - m) * rest[c];
                            rb[c] += w * m * rest[c];
                        }
                    }
                }
                double determinant = aa * bb - ab * ab;
                if (std::abs(determinant) < 1e-6)
                    continue; // every pixel on one side: keep the ends as they are
                // Cramer's rule, per channel: with aa = bb = 2, ab = 0, ra = 200 and rb = 400, A
                // is 100 and B is 200.
                for (int c = 0; c < 4; ++c) {
                    endsA[block][c] = std::clamp((ra[c] * bb - rb[c] * ab) / determinant, 0.0, 255.0);
                    endsB[block][c] = std::clamp((rb[c] * aa - ra[c] * ab) / determinant, 0.0, 255.0);
                }
            }
        }
    };

    packEnds();
    chooseModulation();
    // Each round ends by choosing codes, so they always belong to the colours last packed.
    for (int round = 0; round < 3; ++round) {
        refit();
        packEnds();
        chooseModulation();
    }
    // Replaces the trial modulation left in data. The first pixel takes the lowest bits: x = 1, y
    // = 2 starts at bit 18 at 4 bpp, and x = 3, y = 1 is bit 11 at 2 bpp.
    writeBlocks([&](uint32_t bx, uint32_t by) {
        uint32_t word = 0;
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < blockWidth; ++x) {
                uint32_t code = codes[size_t(by * 4 + y) * gridWidth + bx * blockWidth + x];
                word |= bitsPerPixel == 4 ? code << (2 * (4 * y + x)) : code << (8 * y + x);
            }
        }
        return word;
    });
    return data;
}
