#pragma once

// One weather condition on screen: keeps spawning clusters of clouds that drift
// across the view along random paths, each cluster starting when the previous one
// is partly through its flight. The look (how many clouds, their scale and speed)
// comes from the condition's parameters.
//
// Every random draw comes from the node's random source, so a seeded source gives
// the same sky every run, whatever else (particles) draws from random().

#include "base/core/QVRandomNumberGenerator.h"
#include "platform/foundation/Value.h"
#include "view/engine/nodes/CCNode.h"

#include <functional>

struct LGWeatherMotionPath {
    CGPoint start;
    CGPoint end;
};

class LGWeatherNode : public CCNode {
public:
    using NodeBlock = std::function<Ref<CCNode>()>;

    // A cluster never holds more clouds than this, whatever the parameters say.
    static constexpr uint32_t kMaximumCloudsPerCluster = 100;

    static Ref<LGWeatherNode> nodeWithParameters_generateChildBlock(const platform::Value& parameters, NodeBlock block);
    void initWithParameters_generateChildBlock(const platform::Value& parameters, NodeBlock block);

    // Shared with the atmosphere layer's other weather; a fresh node has its own.
    QVRandomNumberGenerator& randomSource() const { return *m_random; }
    void setRandomSource(const Ref<QVRandomNumberGenerator>& source);

    void onEnter() override;
    void cleanup() override;

    // Spawns one cluster under the target and schedules the next.
    void addChildrenToTarget(CCNode* target);
    LGWeatherMotionPath randomMotionPath();
    void removeNodeCluster(CCNode* node);

    const platform::Value& parameters() const { return m_parameters; }
    // The number of clouds the next cluster gets.
    uint32_t nextCloudCount();

private:
    // A uniform draw in [0, 1].
    double uniform();

    platform::Value m_parameters;
    NodeBlock m_nodeBlock;
    Ref<QVRandomNumberGenerator> m_random;
    uint32_t m_mostClouds = 0;
    uint32_t m_leastClouds = 0;
    bool m_cloudsMissing = false;
    // A chain of clusters is pending: entering the scene again must not start a second one.
    bool m_spawning = false;
};
