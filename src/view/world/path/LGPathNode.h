#pragma once

// One cell of a found path.

#include "base/core/LBulkAllocation.h"
#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

class LGPathNode : public platform::Object {
    // A path of a few hundred cells makes as many nodes at once.
    QV_BULK_ALLOCATED
public:
    static Ref<LGPathNode> nodeWithLoc(CGPoint loc);

    CGPoint gridLocation() const { return m_gridLocation; }
    void setGridLocation(CGPoint location) { m_gridLocation = location; }

    std::string description() const override;

private:
    CGPoint m_gridLocation;
};
