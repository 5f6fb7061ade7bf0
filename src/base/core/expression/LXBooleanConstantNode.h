#pragma once

// The constants true and false (written in any case: TRUE, False).

#include "base/core/expression/LXBooleanNode.h"

class LXBooleanConstantNode : public LXBooleanNode {
public:
    explicit LXBooleanConstantNode(bool value);
};
