/*
 * Parses points, sizes and rectangles from text by taking the numbers in the order they appear,
 * without checking the punctuation. Numbers that are absent stay 0, so "{3}" read as a point gives
 * (3, 0), and any beyond the needed count are ignored.
 */
#include "platform/foundation/CGGeometry.h"

#include <charconv>
#include <cstddef>

namespace {

// Reads up to `count` decimal numbers in order, skipping braces, commas and blanks.
void geometryStringNumbers(std::string_view text, float* numbers, size_t count)
{
    size_t found = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end && found < count) {
        char c = *p;
        bool starts = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
        if (!starts) {
            ++p;
            continue;
        }
        // std::from_chars accepts a minus sign but no leading plus.
        if (c == '+')
            ++p;
        float value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc()) {
            // Stepping on after a failed read, such as a lone "-", keeps the loop from sticking.
            ++p;
            continue;
        }
        numbers[found++] = value;
        p = next;
    }
}

} // namespace

CGPoint CGPointFromString(std::string_view text)
{
    float n[2] = {};
    geometryStringNumbers(text, n, 2);
    return CGPointMake(n[0], n[1]);
}

CGSize CGSizeFromString(std::string_view text)
{
    float n[2] = {};
    geometryStringNumbers(text, n, 2);
    return CGSizeMake(n[0], n[1]);
}

CGRect CGRectFromString(std::string_view text)
{
    float n[4] = {};
    geometryStringNumbers(text, n, 4);
    return CGRectMake(n[0], n[1], n[2], n[3]);
}
