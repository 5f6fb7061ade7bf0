/*
 * Holds several layers and has at most one of them as its child. enabledLayer_ is the index of the
 * shown one, and both switches remove that layer before adding the next.
 */
#include "engine/layers/CCLayerMultiplex.h"

#include "platform/foundation/Assert.h"

Ref<CCLayerMultiplex> CCLayerMultiplex::layerWithLayers(std::vector<Ref<CCLayer>> layers)
{
    Ref<CCLayerMultiplex> multiplex = makeRef<CCLayerMultiplex>();
    multiplex->initWithLayers(std::move(layers));
    return multiplex;
}

void CCLayerMultiplex::initWithLayers(std::vector<Ref<CCLayer>> layers)
{
    layers_ = std::move(layers);
    layers_.reserve(5);
    enabledLayer_ = 0;
    if (!layers_.empty() && layers_[0])
        addChild(layers_[0]);
}

void CCLayerMultiplex::switchTo(uint32_t index)
{
    QV_ASSERT(index < layers_.size(), "Invalid index in MultiplexLayer switchTo message");
    // The local reference keeps the layer alive during removal; an emptied slot is skipped.
    if (Ref<CCLayer> shown = layers_[enabledLayer_])
        removeChild_cleanup(shown, true);
    enabledLayer_ = index;
    addChild(layers_[index]);
}

void CCLayerMultiplex::switchToAndReleaseMe(uint32_t index)
{
    QV_ASSERT(index < layers_.size(), "Invalid index in MultiplexLayer switchTo message");
    if (Ref<CCLayer> shown = layers_[enabledLayer_])
        removeChild_cleanup(shown, true);
    // Drops the list's reference to the old layer while enabledLayer_ still points at it. That
    // slot is then empty and cannot be switched to again.
    layers_[enabledLayer_] = nullptr;
    enabledLayer_ = index;
    addChild(layers_[index]);
}
