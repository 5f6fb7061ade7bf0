#pragma once

// Mirroring of a drawable node (sprites); the flip actions drive nodes through it.

class CCFlipProtocol {
public:
    virtual ~CCFlipProtocol() = default;
    // A call with the value already set does nothing.
    virtual void setFlipX(bool flip) = 0;
    virtual void setFlipY(bool flip) = 0;
};
