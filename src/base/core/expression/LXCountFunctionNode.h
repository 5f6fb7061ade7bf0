#pragma once

// count(a): the number of elements of a's value when it is a list or a
// dictionary (or an object declaring "count"), else 0.

#include "base/core/expression/LXFunctionNode.h"

class LXCountFunctionNode : public LXFunctionNode {
public:
    using LXFunctionNode::LXFunctionNode;

    int32_t integerValue() override;
    float floatValue() override { return static_cast<float>(integerValue()); }
};
