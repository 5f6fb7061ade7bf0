/*
 * Makes the nodes of a found path and formats them as text.
 */
#include "view/world/path/LGPathNode.h"

#include "platform/foundation/Format.h"

Ref<LGPathNode> LGPathNode::nodeWithLoc(CGPoint loc)
{
    Ref<LGPathNode> node = makeRef<LGPathNode>();
    node->setGridLocation(loc);
    return node;
}

std::string LGPathNode::description() const
{
    // Rounds, whereas the search truncates: x 2.6 prints as 3 but is searched as cell 2.
    return platform::stringWithFormat("LGPathNode(%.0f,%.0f)", m_gridLocation.x, m_gridLocation.y);
}
