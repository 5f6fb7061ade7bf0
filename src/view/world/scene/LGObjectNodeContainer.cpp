/*
 * Keeps display nodes as children of one batch pool, which is made with the container and emptied
 * with cleanup when the container goes.
 */
#include "view/world/scene/LGObjectNodeContainer.h"

LGObjectNodeContainer::LGObjectNodeContainer()
    : m_objectBatchNode(LGBatchPool::pool())
{
    m_objectBatchNode->init();
}

LGObjectNodeContainer::~LGObjectNodeContainer()
{
    m_objectBatchNode->removeAllChildrenWithCleanup(true);
}

void LGObjectNodeContainer::addNode(CCNode& node)
{
    m_objectBatchNode->addChild_z_tag(Ref<CCNode>(&node), node.zOrder(), node.tag());
}

void LGObjectNodeContainer::removeNode(CCNode& node)
{
    node.removeFromParentAndCleanup(true);
}

void LGObjectNodeContainer::removeNodesWithCleanup(bool)
{
    m_objectBatchNode->removeAllChildrenWithCleanup(true);
}

void LGObjectNodeContainer::enumerateContainersUsingBlock(const std::function<void(CCNode& container)>& block)
{
    // This extra reference keeps the pool alive while the block runs, even if the block lets go of
    // the container that owns it.
    Ref<LGBatchPool> pool = m_objectBatchNode;
    block(*pool);
}

void LGObjectNodeContainer::setContentSize(CGSize size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    m_objectBatchNode->setContentSize(size);
}
