/*
 * Holds several layers but has only the enabled one as a child. Switching removes that child with
 * cleanup and adds the chosen layer, while the vector's references keep the hidden ones alive for
 * a later switch.
 */
#include "view/engine/layers/CCLayerMultiplex.h"

#include "platform/foundation/Assert.h"

Ref<CCLayerMultiplex> CCLayerMultiplex::layerWithLayers(std::vector<Ref<CCLayer>> layers)
{
    Ref<CCLayerMultiplex> multiplex = makeRef<CCLayerMultiplex>();
    multiplex->initWithLayers(std::move(layers));
    return multiplex;
}

void CCLayerMultiplex::initWithLayers(std::vector<Ref<CCLayer>> layers)
{
    m_layers = std::move(layers);
    m_layers.reserve(5);
    m_enabledLayer = 0;
    // An empty list or an empty first slot shows nothing.
    if (!m_layers.empty() && m_layers[0])
        addChild(m_layers[0]);
}

void CCLayerMultiplex::switchTo(uint32_t index)
{
    QV_ASSERT(index < m_layers.size(), "Invalid index in MultiplexLayer switchTo message");
    if (Ref<CCLayer> shown = m_layers[m_enabledLayer])
        removeChild_cleanup(shown, true);
    m_enabledLayer = index;
    addChild(m_layers[index]);
}

void CCLayerMultiplex::switchToAndReleaseMe(uint32_t index)
{
    QV_ASSERT(index < m_layers.size(), "Invalid index in MultiplexLayer switchTo message");
    if (Ref<CCLayer> shown = m_layers[m_enabledLayer])
        removeChild_cleanup(shown, true);
    // The slot is emptied, not erased, so the other layers keep their indexes.
    m_layers[m_enabledLayer] = nullptr;
    m_enabledLayer = index;
    addChild(m_layers[index]);
}
