#pragma once

// The render layer's node container: one batch pool (capacity 200, sort mode 0)
// that draws every node added to it.

#include "view/world/nodes/LGBatchPool.h"
#include "view/world/scene/LGNodeContainer.h"

class LGObjectNodeContainer : public LGNodeContainer {
public:
    LGObjectNodeContainer();
    ~LGObjectNodeContainer() override;

    void addNode(CCNode& node) override;
    void removeNode(CCNode& node) override;
    // Always with cleanup.
    void removeNodesWithCleanup(bool cleanup) override;
    void enumerateContainersUsingBlock(const std::function<void(CCNode& container)>& block) override;
    CGSize contentSize() const override { return m_contentSize; }
    void setContentSize(CGSize size) override;

    LGBatchPool& objectBatchNode() const { return *m_objectBatchNode; }

private:
    CGSize m_contentSize;
    Ref<LGBatchPool> m_objectBatchNode;
};
