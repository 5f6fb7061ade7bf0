#pragma once

// One cell of a found path.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

class LGPathNode : public platform::Object {
public:
    static Ref<LGPathNode> nodeWithLoc(CGPoint loc);

    CGPoint gridLocation() const { return m_gridLocation; }
    void setGridLocation(CGPoint location) { m_gridLocation = location; }

    std::string description() const override;

private:
    CGPoint m_gridLocation;
};
