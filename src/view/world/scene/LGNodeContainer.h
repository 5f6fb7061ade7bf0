#pragma once

// What the render layer keeps its objects' display nodes in: one or more container
// nodes (children of the layer) that draw them.

#include "view/engine/nodes/CCNode.h"

#include <functional>

class LGNodeContainer : public platform::Object {
public:
    virtual void addNode(CCNode& node) = 0;
    virtual void removeNode(CCNode& node) = 0;
    virtual void removeNodesWithCleanup(bool cleanup) = 0;
    virtual void enumerateContainersUsingBlock(const std::function<void(CCNode& container)>& block) = 0;
    virtual CGSize contentSize() const = 0;
    virtual void setContentSize(CGSize size) = 0;
};
