#pragma once

// An engine texture with the name it was loaded under, for descriptions and debugging.

#include "view/engine/textures/CCTexture2D.h"

#include <string>

class LGTexture2D : public CCTexture2D {
public:
    const std::string& debugName() const { return m_debugName; }
    void setDebugName(const std::string& name) { m_debugName = name; }
    std::string description() const override;

private:
    std::string m_debugName;
};
