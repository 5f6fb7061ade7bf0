#include "view/engine/layers/CCScene.h"

#include "view/engine/director/CCDirector.h"

CCScene::CCScene()
{
    setIsRelativeAnchorPoint(false);
    setAnchorPoint(ccp(0.5f, 0.5f));
    CCDirector* director = CCDirector::currentDirector();
    setContentSize(director ? director->winSize() : CGSizeZero);
}
