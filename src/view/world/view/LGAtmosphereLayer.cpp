/*
 * Shows weather inside a parallax scroller, built from a process-wide table of named conditions.
 * loadResources fills the table; partlyCloudy and rain look up their parameters there and add a
 * weather node that shares the layer's random generator. initWithFrame has to run first, because
 * it makes the scroller, the weather container and the generator. Weather adds up with each call
 * until clear() removes it.
 */
#include "view/world/view/LGAtmosphereLayer.h"

#include "view/engine/nodes/CCParallaxNode.h"
#include "view/engine/particles/CCParticleSystemQuad.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/world/view/LGWeatherNode.h"

#include "platform/foundation/Random.h"
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

constexpr const char* kLGAtmosphereCloudImage = "Cloud1.png";
constexpr const char* kLGAtmosphereRainParticles = "RainParticles.plist";

// The map together with the mutex that guards it; loading, lookup and reset each take the lock.
struct LGAtmosphereConditionTable {
    std::mutex lock;
    std::map<std::string, platform::Value, std::less<>> conditions;
};

LGAtmosphereConditionTable& lgAtmosphereConditions()
{
    // Never destroyed: weather may still be read while the process exits.
    static auto* table = new LGAtmosphereConditionTable;
    return *table;
}

} // namespace

void LGAtmosphereLayer::loadResources(const platform::Value& conditions)
{
    LGAtmosphereConditionTable& table = lgAtmosphereConditions();
    std::lock_guard guard(table.lock);
    for (const platform::Value& condition : conditions.arrayItems())
        table.conditions[condition["condition_name"].stringValue()] = condition;
}

platform::Value LGAtmosphereLayer::parametersForConditionName(const std::string& name)
{
    // Read under the lock too: a load on another thread may be filling the table.
    LGAtmosphereConditionTable& table = lgAtmosphereConditions();
    std::lock_guard guard(table.lock);
    auto found = table.conditions.find(name);
    // Returned by value, so the caller holds no reference into the table after the lock is
    // released. An unknown name gives a default value.
    return found == table.conditions.end() ? platform::Value() : found->second;
}

void LGAtmosphereLayer::resetResources()
{
    LGAtmosphereConditionTable& table = lgAtmosphereConditions();
    std::lock_guard guard(table.lock);
    table.conditions.clear();
}

Ref<LGAtmosphereLayer> LGAtmosphereLayer::layerWithFrame(CGRect frame)
{
    Ref<LGAtmosphereLayer> layer = makeRef<LGAtmosphereLayer>();
    layer->initWithFrame(frame);
    return layer;
}

void LGAtmosphereLayer::initWithFrame(CGRect frame)
{
    m_viewFrame = frame;
    setContentSize(frame.size);
    setPosition(frame.origin);
    setAnchorPoint(ccp(0, 0));
    m_random = makeRef<QVRandomNumberGenerator>(static_cast<uint64_t>(platform::Random::nextInt31()));

    m_weatherScroller = CCParallaxNode::node();
    m_weatherNode = CCNode::node();
    // Reads the size set from the frame above, so that has to come first.
    m_weatherNode->setContentSize(contentSize());
    m_weatherNode->setVertexZ(kWeatherVertexZ);
    // Moving the scroller by 10 points across shifts the weather by 12 in all; moving it up or
    // down leaves the weather in place.
    m_weatherScroller->addChild_z_parallaxRatio_positionOffset(m_weatherNode, 0, ccp(1.2f, 0), CGPointZero);
    addChild(m_weatherScroller);
}

void LGAtmosphereLayer::setViewFrame(CGRect frame)
{
    setContentSize(frame.size);
    m_weatherScroller->setContentSize(frame.size);
    m_weatherNode->setContentSize(frame.size);
}

void LGAtmosphereLayer::partlyCloudy()
{
    Ref<LGWeatherNode> weather
        = LGWeatherNode::nodeWithParameters_generateChildBlock(parametersForConditionName("partly_cloudy"),
            [] { return Ref<CCNode>(CCSprite::spriteWithFile(kLGAtmosphereCloudImage)); });
    weather->setRandomSource(m_random);
    weather->setContentSize(contentSize());
    m_weatherNode->addChild(weather);
}

void LGAtmosphereLayer::rain()
{
    Ref<LGWeatherNode> weather
        = LGWeatherNode::nodeWithParameters_generateChildBlock(parametersForConditionName("rain"), &rainCloud);
    weather->setRandomSource(m_random);
    m_weatherNode->addChild(weather);
}

Ref<CCNode> LGAtmosphereLayer::rainCloud()
{
    Ref<CCSprite> cloud = CCSprite::spriteWithFile(kLGAtmosphereCloudImage);
    if (!cloud)
        return {};
    // Without the particle file the cloud still drifts, dry.
    if (Ref<CCParticleSystemQuad> rain = CCParticleSystemQuad::particleWithFile(kLGAtmosphereRainParticles)) {
        // The rain is laid out from the cloud's size: for a cloud of 100 by 40 points, the emitter
        // sits at (50, 0), its source lies 20 below that origin, and the start points vary by 25
        // across and 20 in height.
        CGSize size = cloud->contentSize();
        cloud->addChild(rain);
        rain->setAnchorPoint(ccp(0, -0.4f));
        rain->setPosition(ccp(size.width * 0.5f, 0));
        rain->setContentSize(size);
        rain->setSourcePosition(ccp(0, -0.5f * size.height));
        rain->setPosVar(ccp(0.25f * size.width, 0.5f * size.height));
    }
    return cloud;
}

void LGAtmosphereLayer::clear()
{
    // The scroller and the container stay, so new weather can be added afterwards.
    m_weatherNode->removeAllChildrenWithCleanup(true);
}
