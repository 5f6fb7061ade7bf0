/*
 * Turns a set of weather parameters into an endless chain of timed actions. Initialisation stores
 * the cloud limits and makes sure there is a random source; entering the scene then spawns the
 * first cluster. Each spawn builds its clouds through the node block, gives them paths and
 * durations, and queues both the cluster's removal and the next spawn. The chain ends when the
 * node is cleaned up or the block returns no cloud.
 */
#include "view/world/view/LGWeatherNode.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/actions/CCCallFuncN.h"
#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCMoveTo.h"
#include "view/engine/actions/CCSequence.h"

#include "platform/foundation/Random.h"
#include <algorithm>
#include <cstdlib>

namespace {

} // namespace

Ref<LGWeatherNode> LGWeatherNode::nodeWithParameters_generateChildBlock(
    const platform::Value& parameters, NodeBlock block)
{
    Ref<LGWeatherNode> node = makeRef<LGWeatherNode>();
    node->initWithParameters_generateChildBlock(parameters, std::move(block));
    return node;
}

void LGWeatherNode::initWithParameters_generateChildBlock(const platform::Value& parameters, NodeBlock block)
{
    m_parameters = parameters;
    m_nodeBlock = std::move(block);
    m_mostClouds = parameters["max_clouds"].unsignedIntValue();
    m_leastClouds = parameters["min_clouds"].unsignedIntValue();
    if (m_mostClouds < m_leastClouds) {
        // Would draw from a range of nearly 2^32 clouds.
        LLOG_ERROR(
            LogGroup::LGameWorld, "weather: max_clouds %u below min_clouds %u, no clouds", m_mostClouds, m_leastClouds);
        m_mostClouds = m_leastClouds = 0;
    } else if (m_leastClouds > kMaximumCloudsPerCluster) {
        // Only logged here; nextCloudCount applies the cap to each draw.
        LLOG_ERROR(
            LogGroup::LGameWorld, "weather: clusters of %u clouds cut to %u", m_leastClouds, kMaximumCloudsPerCluster);
    }
    // A source set before initialisation is kept, so a shared or seeded sequence is not replaced.
    if (!m_random)
        m_random = makeRef<QVRandomNumberGenerator>(static_cast<uint64_t>(platform::Random::nextInt31()));
}

void LGWeatherNode::setRandomSource(const Ref<QVRandomNumberGenerator>& source)
{
    if (source)
        m_random = source;
}

double LGWeatherNode::uniform()
{
    // The low 15 bits give 0 to 32767, so both 0 and 1 can come out.
    return double(m_random->nextRandomUInt() & 0x7FFF) / 32767.0;
}

void LGWeatherNode::onEnter()
{
    CCNode::onEnter();
    if (m_spawning)
        return;
    m_spawning = true;
    addChildrenToTarget(this);
}

void LGWeatherNode::cleanup()
{
    CCNode::cleanup();
    // The base cleanup has stopped the node's actions, the pending spawn among them, so the next
    // onEnter must be free to start a new chain.
    m_spawning = false;
}

LGWeatherMotionPath LGWeatherNode::randomMotionPath()
{
    LGWeatherMotionPath path;
    path.start.x = float(uniform() * 440 - 220);
    // A start right of 0 lies below the view at -60; otherwise y falls between -20 and 200. The
    // path climbs half a unit per unit of x: from (100, -60) it ends at (600, 190).
    path.start.y = path.start.x > 0 ? -60.0f : float(uniform() * 220 - 20);
    path.end = ccp(600, path.start.y + (600 - path.start.x) * 0.5f);
    return path;
}

uint32_t LGWeatherNode::nextCloudCount()
{
    // Equal counts bypass the modulo, whose divisor would be 0.
    uint32_t count
        = m_mostClouds == m_leastClouds ? m_leastClouds : m_random->nextRandomUInt() % (m_mostClouds - m_leastClouds);
    return std::min(count, kMaximumCloudsPerCluster);
}

void LGWeatherNode::addChildrenToTarget(CCNode* target)
{
    if (!target)
        return;
    if (m_cloudsMissing)
        return;
    // Keeps the node alive to the end of the call, even if the block drops the last other
    // reference.
    Ref<LGWeatherNode> protect { *this };
    Ref<CCNode> cluster = CCNode::node();
    float scaleTop = m_parameters["cloud_scale"].floatValue();
    float scaleVariance = m_parameters["cloud_scale_variance"].floatValue();
    float speed = m_parameters["cloud_speed"].floatValue();
    float speedVariance = m_parameters["cloud_speed_variance"].floatValue();

    uint32_t count = nextCloudCount();
    float longest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Ref<CCNode> cloud = m_nodeBlock ? m_nodeBlock() : Ref<CCNode>();
        if (!cloud) {
            // No cloud to show (its image is missing): the sky stays clear from here on.
            LLOG_ERROR(LogGroup::LGameWorld, "weather: no cloud node, the weather stops");
            m_cloudsMissing = true;
            // The unattached cluster is dropped with the clouds built so far, and no further spawn
            // is queued.
            return;
        }
        LGWeatherMotionPath path = randomMotionPath();
        cloud->setPosition(path.start);
        cloud->setScale(float((scaleTop - scaleVariance) + uniform() * scaleVariance));
        // Spreads evenly around the base speed: 40 with a variance of 0.25 gives 30 to 50.
        float cloudSpeed = float(speed * (1 - speedVariance) + uniform() * 2 * speed * speedVariance);
        float duration = ccpDistance(path.start, path.end) / cloudSpeed;
        cloud->runAction(CCSequence::actions(CCMoveTo::actionWithDuration_position(duration, path.end),
            CCCallFuncN::actionWithTarget_selector(this, CC_SELECTOR(LGWeatherNode::removeNodeCluster))));
        cluster->addChild(cloud);
        longest = std::max(longest, duration);
    }
    target->addChild(cluster);
    // The next spawn comes after 67 to 100 % of the longest flight, so 13.4 to 20 seconds for one
    // of 20. The callback receives the node running the action, which makes the same target the
    // parent again.
    target->runAction(CCSequence::actions(CCDelayTime::actionWithDuration(float(longest * (0.67 + 0.33 * uniform()))),
        CCCallFuncN::actionWithTarget_selector(this, CC_SELECTOR(LGWeatherNode::addChildrenToTarget))));
    cluster->runAction(CCSequence::actions(CCDelayTime::actionWithDuration(longest),
        CCCallFuncN::actionWithTarget_selector(this, CC_SELECTOR(LGWeatherNode::removeNodeCluster))));
}

void LGWeatherNode::removeNodeCluster(CCNode* node)
{
    if (node)
        node->removeFromParentAndCleanup(true);
}
