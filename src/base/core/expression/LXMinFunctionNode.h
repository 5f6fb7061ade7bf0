#pragma once

// min(a, b): the smaller float.

#include "base/core/expression/LXFunctionNode.h"

class LXMinFunctionNode : public LXFunctionNode {
public:
    using LXFunctionNode::LXFunctionNode;

    float floatValue() override;
};
