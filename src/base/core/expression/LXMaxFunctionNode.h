#pragma once

// max(a, b): the larger float.

#include "base/core/expression/LXFunctionNode.h"

class LXMaxFunctionNode : public LXFunctionNode {
public:
    using LXFunctionNode::LXFunctionNode;

    float floatValue() override;
};
