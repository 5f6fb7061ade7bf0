#pragma once

// A layer over a world view that shows the weather: drifting clouds
// ("partly_cloudy"), clouds that rain ("rain"), both, or nothing. The look of each
// condition comes from a table of condition parameters loaded once for the process.
//
// The layer's weather draws from one random source, which a caller may seed to
// get the same sky every run.

#include "base/core/QVRandomNumberGenerator.h"
#include "platform/foundation/Value.h"
#include "view/engine/layers/CCLayer.h"

class CCParallaxNode;

class LGAtmosphereLayer : public CCLayer {
public:
    static constexpr float kWeatherVertexZ = 1001.0f;

    // Files every condition dictionary of the array under its "condition_name" (a
    // later one of the same name replaces an earlier one).
    static void loadResources(const platform::Value& conditions);
    // The filed dictionary, or null.
    static platform::Value parametersForConditionName(const std::string& name);
    // Forgets the table (the data reset, and tests).
    static void resetResources();

    static Ref<LGAtmosphereLayer> layerWithFrame(CGRect frame);
    void initWithFrame(CGRect frame);
    // The frame given at initialisation.
    CGRect viewFrame() const { return m_viewFrame; }
    // Resizes the layer and its weather; the stored frame and the origin stay.
    void setViewFrame(CGRect frame);

    void partlyCloudy();
    void rain();
    // Stops all weather.
    void clear();
    void showAnimated(bool) { }
    void hideAnimated(bool) { }
    void show() { showAnimated(true); }
    void hide() { hideAnimated(true); }

    QVRandomNumberGenerator& randomSource() const { return *m_random; }
    // Starts the weather's random sequence again from this seed.
    void seedRandomSource(uint64_t seed) { m_random->reseed(seed); }

    CCParallaxNode* weatherScroller() const { return m_weatherScroller.get(); }
    // The parent of the active weather nodes.
    CCNode* weatherNode() const { return m_weatherNode.get(); }

    // A cloud that rains: the cloud image with the rain particle system under it.
    static Ref<CCNode> rainCloud();

private:
    CGRect m_viewFrame;
    Ref<CCParallaxNode> m_weatherScroller;
    Ref<CCNode> m_weatherNode;
    Ref<QVRandomNumberGenerator> m_random;
};
