#pragma once

// A name's first and last eight bytes (overlapping when it is shorter than 16; the bytes
// packed into `head` when shorter than 8) and its length. For names of up to 16 bytes
// equal words mean equal names, so lookups of short names (class and type names) tell
// them apart without a comparison call; longer ones still compare their text.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct NameWords {
    uint64_t head = 0;
    uint64_t tail = 0;
    size_t size = 0;

    constexpr NameWords() noexcept = default;
    explicit NameWords(std::string_view name) noexcept
        : size(name.size())
    {
        const char* p = name.data();
        if (size >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + size - 8, 8);
        } else if (size >= 4) {
            uint32_t first, last;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, p + size - 4, 4);
            head = uint64_t(first) | uint64_t(last) << 32;
        } else {
            for (size_t i = 0; i < size; ++i)
                head |= uint64_t(uint8_t(p[i])) << (i * 8);
        }
    }

    bool operator==(const NameWords&) const = default;
    // Whether the words alone tell that `name` is the name they were made of.
    static constexpr bool wordsDecide(size_t size) noexcept { return size <= 16; }

    // A slot among `slots` (a power of two) for a table of names met.
    size_t slot(size_t slots) const noexcept
    {
        uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ size) * 0xC2B2AE3D27D4EB4Full;
        return size_t(mixed >> 32) & (slots - 1);
    }
};
