#pragma once

// One searched cell of the path finder; lives in the finder's pool.

#include "view/engine/support/CCGeometry.h"

#include <cstdint>

struct PathNode {
    CGPoint loc;
    PathNode* parent = nullptr;
    float g = 0; // cost from the start
    float f = 0; // g plus the estimate to the goal
    bool open = false; // has been queued (stays set once taken off)
    bool closed = false; // has been expanded
    uint32_t mapSlot = 0; // where the finder's node map keeps it (UINT32_MAX: kept by its grid cell)
};

// The queue's order: the node with the smallest f is on top.
struct PathNodeGreater {
    bool operator()(const PathNode* a, const PathNode* b) const { return a->f > b->f; }
};
