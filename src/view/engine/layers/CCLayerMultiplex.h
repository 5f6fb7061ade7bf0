#pragma once

// A layer that shows one of several layers at a time.

#include "view/engine/layers/CCLayer.h"

#include <vector>

class CCLayerMultiplex : public CCLayer {
public:
    CCLayerMultiplex() = default;
    // Shows the first layer.
    static Ref<CCLayerMultiplex> layerWithLayers(std::vector<Ref<CCLayer>> layers);
    void initWithLayers(std::vector<Ref<CCLayer>> layers);

    void switchTo(uint32_t index);
    // As switchTo, and lets go of the layer that was shown.
    void switchToAndReleaseMe(uint32_t index);
    uint32_t enabledLayer() const { return m_enabledLayer; }
    const std::vector<Ref<CCLayer>>& layers() const { return m_layers; }

private:
    std::vector<Ref<CCLayer>> m_layers;
    uint32_t m_enabledLayer = 0;
};
