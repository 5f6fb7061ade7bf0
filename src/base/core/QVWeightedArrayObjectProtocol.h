#pragma once

// An element that can be chosen by weight (conversations, emote chains, conversation
// initiators). Weights are 0 or more; an element of weight 0 is never chosen.

#include <cstdint>

class QVWeightedArrayObjectProtocol {
public:
    virtual int32_t weightForArraySelection() const = 0;

protected:
    ~QVWeightedArrayObjectProtocol() = default;
};
