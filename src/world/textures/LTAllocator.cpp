/*
 * Hides a rectangle packer behind a small table of functions. Creating an allocator builds the
 * packer and copies the table's insert, remove and free into the allocator; later calls go through
 * those pointers with the packer as context. Insert and remove both answer the packer's largest
 * free area, which is cached so that it can be asked without searching again.
 */
#include "world/textures/LTAllocator.h"

#include "world/textures/MaxRectsBinPack.h"

const LTAllocatorFunctions kLTAllocatorMaxRectFunctions = {
    LTAllocatorMaxRectCreateContext,
    LTAllocatorMaxRectFree,
    LTAllocatorMaxRectInsert,
    LTAllocatorMaxRectRemove,
};

LTAllocatorRef LTAllocatorCreate(const LTAllocatorFunctions* functions, uint32_t size, bool allowRotations)
{
    if (!functions) {
        functions = &kLTAllocatorMaxRectFunctions;
    }
    const LTSizei dimensions = LTSizeiUnpack(size);
    auto* allocator = new LTAllocator;
    allocator->context = functions->create(size, allowRotations);
    // An empty bin is free as a whole: 1024 by 512 starts at 524288. The cast makes the product
    // unsigned, so large sides cannot overflow a signed int.
    allocator->largestFreeArea = uint32_t(dimensions.width) * dimensions.height;
    allocator->insert = functions->insert;
    allocator->remove = functions->remove;
    allocator->free = functions->free;
    return allocator;
}

void LTAllocatorFree(LTAllocatorRef allocator)
{
    if (allocator) {
        // The table's free has to release the allocator itself as well as its context; nothing is
        // deleted here.
        allocator->free(allocator);
    }
}

uint32_t LTAllocatorInsert(LTAllocatorRef allocator, uint32_t id, uint32_t size, LTAllocatorPlacement* placement)
{
    const uint32_t answer = allocator->insert(allocator->context, id, size, placement);
    // The error value is no area, so a failed insert leaves the cached one standing.
    if (answer != kLTAllocatorErrorNotEnoughSpace) {
        allocator->largestFreeArea = answer;
    }
    return answer;
}

uint32_t LTAllocatorRemove(LTAllocatorRef allocator, uint32_t id, uint32_t offset, uint32_t size)
{
    allocator->largestFreeArea = allocator->remove(allocator->context, id, offset, size);
    return allocator->largestFreeArea;
}

uint32_t LTAllocatorLargestFreeArea(LTAllocatorRef allocator)
{
    return allocator->largestFreeArea;
}

void* LTAllocatorMaxRectCreateContext(uint32_t size, bool allowRotations)
{
    const LTSizei dimensions = LTSizeiUnpack(size);
    return new MaxRectsBinPack(dimensions.width, dimensions.height, allowRotations);
}

void LTAllocatorMaxRectFree(LTAllocatorRef allocator)
{
    delete static_cast<MaxRectsBinPack*>(allocator->context);
    delete allocator;
}

uint32_t LTAllocatorMaxRectInsert(void* context, uint32_t id, uint32_t size, LTAllocatorPlacement* placement)
{
    auto* packer = static_cast<MaxRectsBinPack*>(context);
    const LTSizei dimensions = LTSizeiUnpack(size);
    const RBPRect placed
        = packer->Insert(id, dimensions.width, dimensions.height, MaxRectsBinPack::RectBestShortSideFit);
    // A rectangle without width or height is read as no fit, and the caller's placement stays
    // untouched.
    if (placed.width == 0 || placed.height == 0) {
        return kLTAllocatorErrorNotEnoughSpace;
    }
    if (placement) {
        *placement = LTAllocatorPlacement { uint16_t(placed.x), uint16_t(placed.y), uint16_t(placed.width),
            uint16_t(placed.height), uint8_t(placed.rotated ? 1 : 0) };
    }
    return packer->LargestFreeArea();
}

uint32_t LTAllocatorMaxRectRemove(void* context, uint32_t id, uint32_t offset, uint32_t size)
{
    auto* packer = static_cast<MaxRectsBinPack*>(context);
    const LTPoint2Di origin = LTPoint2DiUnpack(offset);
    const LTSizei dimensions = LTSizeiUnpack(size);
    packer->Remove(RBPRect { origin.x, origin.y, dimensions.width, dimensions.height, id, false });
    return packer->LargestFreeArea();
}
