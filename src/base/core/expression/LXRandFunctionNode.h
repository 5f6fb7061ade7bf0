#pragma once

// rand(x): x (1.0 without an argument) times a draw of the C library's shared
// generator scaled to [0, 1]. Content reads it as an integer (rand(10) gives
// 0 to 9, and 10 for the few draws that round up to 1).

#include "base/core/expression/LXFunctionNode.h"

class LXRandFunctionNode : public LXFunctionNode {
public:
    using LXFunctionNode::LXFunctionNode;

    float floatValue() override;
};
