/*
 * Wraps a MaxRectsBinPack behind sizes and offsets packed in one 32-bit word. Both insert and
 * remove unpack their words, change the packer, then store its largest free area, so
 * largestFreeArea() answers without a new search.
 */
#include "view/world/textures/LTAllocator.h"

#include "view/world/textures/MaxRectsBinPack.h"

std::unique_ptr<LTAllocator> LTAllocator::create(uint32_t size, bool allowRotations)
{
    return std::make_unique<LTAllocator>(size, allowRotations);
}

LTAllocator::LTAllocator(uint32_t size, bool allowRotations)
{
    const LTSizei dimensions = LTSizeiUnpack(size);
    m_packer = std::make_unique<MaxRectsBinPack>(dimensions.width, dimensions.height, allowRotations);
    // The cast keeps the product unsigned: two uint16_t values would be multiplied as int, which
    // 65535 * 65535 overflows.
    m_largestFreeArea = uint32_t(dimensions.width) * dimensions.height;
}

LTAllocator::~LTAllocator() = default;

uint32_t LTAllocator::insert(uint32_t id, uint32_t size, LTAllocatorPlacement* placement)
{
    const LTSizei dimensions = LTSizeiUnpack(size);
    const RBPRect placed
        = m_packer->Insert(id, dimensions.width, dimensions.height, MaxRectsBinPack::RectBestShortSideFit);
    // A failed fit comes back as a rect without width or height. Returning here leaves both the
    // caller's placement and the stored area as they were.
    if (placed.width == 0 || placed.height == 0) {
        return kLTAllocatorErrorNotEnoughSpace;
    }
    if (placement) {
        *placement = LTAllocatorPlacement { uint16_t(placed.x), uint16_t(placed.y), uint16_t(placed.width),
            uint16_t(placed.height), uint8_t(placed.rotated ? 1 : 0) };
    }
    m_largestFreeArea = m_packer->LargestFreeArea();
    return m_largestFreeArea;
}

uint32_t LTAllocator::remove(uint32_t id, uint32_t offset, uint32_t size)
{
    const LTPoint2Di origin = LTPoint2DiUnpack(offset);
    const LTSizei dimensions = LTSizeiUnpack(size);
    m_packer->Remove(RBPRect { origin.x, origin.y, dimensions.width, dimensions.height, id, false });
    m_largestFreeArea = m_packer->LargestFreeArea();
    return m_largestFreeArea;
}
