/*
 * Blurs a plane of bytes in place with three box passes, each run over the rows and then the
 * columns. The box radii come from sigma, and each line is filtered with a running sum over a
 * scratch copy. The remembering variant keeps before and after copies in a small ring for each
 * thread and copies the result out when the same bytes come again with the same size and sigma.
 */
#include "platform/ui/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Box widths whose three passes have the variance of the gaussian.
void shadowBoxRadii(float sigma, int radii[3])
{
    // For sigma 2 this is sqrt(17), about 4.1, so lower is 3 and upper 5; m comes to 1.5, which
    // rounds to 2, giving two boxes of width 3 and one of width 5: radii 1, 1 and 2.
    float ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd so that a box has a centre sample and can be written as 2r + 1.
    if (lower % 2 == 0)
        --lower;
    int upper = lower + 2;
    float m = (12 * sigma * sigma - 3.0f * lower * lower - 4.0f * 3 * lower - 3.0f * 3) / (-4.0f * lower - 4);
    int smaller = int(std::lround(m));
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < smaller ? lower : upper) - 1) / 2;
}

// One pass of a box of radius r along a line of n samples `step` apart; outside is zero.
void shadowBoxLine(uint8_t* line, int n, int step, int r, std::vector<uint8_t>& scratch)
{
    // The line is overwritten as the window moves, while the sum still has to subtract the old
    // values behind it, hence the copy.
    scratch.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        scratch[size_t(i)] = line[size_t(i) * size_t(step)];
    int width = 2 * r + 1;
    int sum = 0;
    // The window of sample 0 covers 0 to r; what lies left of the line adds nothing.
    for (int i = 0; i <= std::min(r, n - 1); ++i)
        sum += scratch[size_t(i)];
    for (int i = 0; i < n; ++i) {
        // Divides by the full width even at the ends, so edges fade as if zeros lay outside.
        // Adding half the width rounds to nearest: with r = 1 a lone 90 becomes 30, 30, 30.
        line[size_t(i) * size_t(step)] = uint8_t((sum + width / 2) / width);
        int enter = i + r + 1, leave = i - r;
        if (enter < n)
            sum += scratch[size_t(enter)];
        if (leave >= 0)
            sum -= scratch[size_t(leave)];
    }
}

} // namespace

void blurAlphaPlane(uint8_t* plane, int width, int height, int stride, float sigma)
{
    // Written as a negated comparison so that a NaN sigma also returns here.
    if (!(sigma >= 0.5f) || !std::isfinite(sigma) || width <= 0 || height <= 0)
        return;
    int radii[3];
    shadowBoxRadii(sigma, radii);
    std::vector<uint8_t> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        // A box of radius 0 is one sample wide and changes nothing; sigma 1, for example, gives
        // radii 0, 0 and 1.
        if (radii[pass] <= 0)
            continue;
        for (int y = 0; y < height; ++y)
            shadowBoxLine(plane + size_t(y) * size_t(stride), width, 1, radii[pass], scratch);
        for (int x = 0; x < width; ++x)
            shadowBoxLine(plane + x, height, stride, radii[pass], scratch);
    }
}

void blurAlphaPlaneRemembered(uint8_t* plane, int width, int height, int stride, float sigma)
{
    // Planes up to a quarter of a million pixels, eight of them: at most 4 MB a thread.
    constexpr size_t kRemembered = 8;
    constexpr size_t kLargest = 512 * 512;
    struct Blurred {
        int width = 0, height = 0;
        float sigma = 0;
        std::vector<uint8_t> before, after; // rows of `width` bytes, no padding
    };
    thread_local std::vector<Blurred> remembered;
    thread_local size_t next = 0;
    size_t size = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    // Planes that are too large, or whose rows overlap, are blurred without being remembered.
    if (size == 0 || size > kLargest || stride < width) {
        blurAlphaPlane(plane, width, height, stride, sigma);
        return;
    }
    auto rowAt = [&](int y) { return plane + size_t(y) * size_t(stride); };
    for (const Blurred& entry : remembered) {
        if (entry.width != width || entry.height != height || entry.sigma != sigma)
            continue;
        // Compares the real bytes row by row, leaving out the padding, so equal shapes match even
        // when their strides differ.
        bool same = true;
        for (int y = 0; y < height && same; ++y)
            same = std::memcmp(rowAt(y), entry.before.data() + size_t(y) * size_t(width), size_t(width)) == 0;
        if (!same)
            continue;
        for (int y = 0; y < height; ++y)
            std::memcpy(rowAt(y), entry.after.data() + size_t(y) * size_t(width), size_t(width));
        return;
    }
    // While the ring fills, next is the index of the entry just added; once there are eight, it
    // points to the oldest, which is overwritten.
    if (remembered.size() < kRemembered)
        remembered.emplace_back();
    Blurred& entry = remembered[next];
    next = (next + 1) % kRemembered;
    entry.width = width;
    entry.height = height;
    entry.sigma = sigma;
    entry.before.resize(size);
    entry.after.resize(size);
    // The input has to be copied before the blur, which works in place.
    for (int y = 0; y < height; ++y)
        std::memcpy(entry.before.data() + size_t(y) * size_t(width), rowAt(y), size_t(width));
    blurAlphaPlane(plane, width, height, stride, sigma);
    for (int y = 0; y < height; ++y)
        std::memcpy(entry.after.data() + size_t(y) * size_t(width), rowAt(y), size_t(width));
}

} // namespace platform
