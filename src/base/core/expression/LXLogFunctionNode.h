/*
 * Overrides just the float reading, on which the inherited boolean, integer and text rest.
 */
#pragma once

// log(a): the base-10 logarithm.

#include "base/core/expression/LXFunctionNode.h"

class LXLogFunctionNode : public LXFunctionNode {
public:
    using LXFunctionNode::LXFunctionNode;

    float floatValue() override;
};
