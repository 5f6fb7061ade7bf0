/*
 * Ties a layer's touch and accelerometer registration to its running state. Two flags record what
 * is wanted; the enter and exit callbacks act on them, and the setters act at once only while the
 * layer runs.
 */
#include "view/engine/layers/CCLayer.h"

#include "platform/foundation/Assert.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCTouchDispatcher.h"

CCLayer::CCLayer()
{
    setIsRelativeAnchorPoint(false);
    setAnchorPoint(ccp(0.5f, 0.5f));
    CCDirector* director = CCDirector::currentDirector();
    // Runs during construction, so no subclass override of setContentSize is reached from here.
    // Without a current director the layer is 0 x 0.
    setContentSize(director ? director->winSize() : CGSizeZero);
}

void CCLayer::registerWithTouchDispatcher()
{
    CCTouchDispatcher::sharedDispatcher().addStandardDelegate_priority(this, 0);
}

void CCLayer::setIsTouchEnabled(bool enabled)
{
    if (enabled == m_isTouchEnabled)
        return;
    m_isTouchEnabled = enabled;
    // A layer that is not running only records the flag; onEnter registers it later.
    if (!isRunning())
        return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        CCTouchDispatcher::sharedDispatcher().removeDelegate(this);
}

bool CCLayer::ccTouchBegan_withEvent(CCTouch&, platform::Object*)
{
    QV_ASSERT(false, "Layer#ccTouchBegan override me");
    return true;
}

void CCLayer::setIsAccelerometerEnabled(bool enabled)
{
    if (enabled == m_isAccelerometerEnabled)
        return;
    m_isAccelerometerEnabled = enabled;
    if (isRunning())
        CCAccelerometer::sharedAccelerometer().setDelegate(enabled ? this : nullptr);
}

void CCLayer::onEnter()
{
    if (m_isTouchEnabled)
        registerWithTouchDispatcher();
    CCNode::onEnter();
}

void CCLayer::onEnterTransitionDidFinish()
{
    // There is a single delegate slot, so the last layer to get here takes it over.
    if (m_isAccelerometerEnabled)
        CCAccelerometer::sharedAccelerometer().setDelegate(this);
    CCNode::onEnterTransitionDidFinish();
}

void CCLayer::onExit()
{
    if (m_isTouchEnabled)
        CCTouchDispatcher::sharedDispatcher().removeDelegate(this);
    if (m_isAccelerometerEnabled)
        CCAccelerometer::sharedAccelerometer().setDelegate(nullptr);
    CCNode::onExit();
}
