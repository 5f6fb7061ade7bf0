#pragma once

// A small allocator interface over a rectangle packer: the texture context places
// zones in GL textures and tiles in zones through it. Sizes and places travel
// packed (LTSizei, LTPoint2Di).

#include "world/textures/LTCatalogFile.h"

#include <cstdint>

inline constexpr uint32_t kLTAllocatorErrorNotEnoughSpace = 0xFFFFFFFFu;

struct LTAllocatorPlacement {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0; // as placed (swapped when rotated)
    uint16_t height = 0;
    uint8_t rotated = 0;
};

struct LTAllocator;
using LTAllocatorRef = LTAllocator*;

struct LTAllocatorFunctions {
    void* (*create)(uint32_t size, bool allowRotations);
    void (*free)(LTAllocatorRef allocator);
    uint32_t (*insert)(void* context, uint32_t id, uint32_t size, LTAllocatorPlacement* placement);
    uint32_t (*remove)(void* context, uint32_t id, uint32_t offset, uint32_t size);
};

struct LTAllocator {
    void* context = nullptr; // the packer, owned
    uint32_t largestFreeArea = 0;
    uint32_t (*insert)(void* context, uint32_t id, uint32_t size, LTAllocatorPlacement* placement) = nullptr;
    uint32_t (*remove)(void* context, uint32_t id, uint32_t offset, uint32_t size) = nullptr;
    void (*free)(LTAllocatorRef allocator) = nullptr;
};

extern const LTAllocatorFunctions kLTAllocatorMaxRectFunctions;

// `functions` null means the maximal-rectangles packer.
LTAllocatorRef LTAllocatorCreate(const LTAllocatorFunctions* functions, uint32_t size, bool allowRotations);
void LTAllocatorFree(LTAllocatorRef allocator);
// The new largest free area, or kLTAllocatorErrorNotEnoughSpace (nothing changed).
uint32_t LTAllocatorInsert(LTAllocatorRef allocator, uint32_t id, uint32_t size, LTAllocatorPlacement* placement);
uint32_t LTAllocatorRemove(LTAllocatorRef allocator, uint32_t id, uint32_t offset, uint32_t size);
uint32_t LTAllocatorLargestFreeArea(LTAllocatorRef allocator);

void* LTAllocatorMaxRectCreateContext(uint32_t size, bool allowRotations);
void LTAllocatorMaxRectFree(LTAllocatorRef allocator);
uint32_t LTAllocatorMaxRectInsert(void* context, uint32_t id, uint32_t size, LTAllocatorPlacement* placement);
uint32_t LTAllocatorMaxRectRemove(void* context, uint32_t id, uint32_t offset, uint32_t size);
