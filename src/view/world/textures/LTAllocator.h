#pragma once

// The rectangle packer the texture context places zones in GL textures and tiles in
// zones with (maximal rectangles, best short side fit). Sizes and places travel packed
// (LTSizei, LTPoint2Di), as the context keeps them.
//
//   auto allocator = LTAllocator::create(LTSizeiPack({ 1024, 1024 }), false);
//   LTAllocatorPlacement placement;
//   if (allocator->insert(id, LTSizeiPack({ 100, 60 }), &placement) != kLTAllocatorErrorNotEnoughSpace) ...

#include "view/world/textures/LTCatalogFile.h"

#include <cstdint>
#include <memory>

class MaxRectsBinPack;

inline constexpr uint32_t kLTAllocatorErrorNotEnoughSpace = 0xFFFFFFFFu;

struct LTAllocatorPlacement {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0; // as placed (swapped when rotated)
    uint16_t height = 0;
    uint8_t rotated = 0;
};

class LTAllocator {
public:
    static std::unique_ptr<LTAllocator> create(uint32_t size, bool allowRotations);
    LTAllocator(uint32_t size, bool allowRotations);
    ~LTAllocator();
    LTAllocator(const LTAllocator&) = delete;
    LTAllocator& operator=(const LTAllocator&) = delete;

    // The new largest free area, or kLTAllocatorErrorNotEnoughSpace (nothing changed).
    uint32_t insert(uint32_t id, uint32_t size, LTAllocatorPlacement* placement);
    // The new largest free area.
    uint32_t remove(uint32_t id, uint32_t offset, uint32_t size);
    uint32_t largestFreeArea() const { return m_largestFreeArea; }

private:
    std::unique_ptr<MaxRectsBinPack> m_packer;
    uint32_t m_largestFreeArea = 0;
};
