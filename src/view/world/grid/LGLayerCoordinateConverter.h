#pragma once

// The world's screen converter: world space is the node space of the content
// layer (the world scene's render layer), which the converter observes without
// owning. Window points pass through the shared director's GL view (through its
// view host's scene view, turned by the director's orientation, when it has one)
// and the director's GL coordinates. Any conversion whose layer, director or GL view is
// missing gives the zero point (or the zero rectangle); it never makes a director.
//
// Points of a platform view pass through its window's coordinates, in which the
// GL view has its frame.

#include "view/engine/nodes/CCNode.h"
#include "view/world/grid/LGScreenCoordinateConverter.h"

class LGLayerCoordinateConverter : public LGScreenCoordinateConverter {
public:
    static Ref<LGLayerCoordinateConverter> converterWithContentLayer(CCNode* layer);
    void initWithContentLayer(CCNode* layer);

    CCNode* contentLayer() const { return m_contentLayer.lock().get(); }

    CGPoint worldPointForScreenPoint(CGPoint point) override { return worldPointForWindowPoint(point); }
    CGPoint screenPointForWorldPoint(CGPoint point) override { return windowPointForWorldPoint(point); }
    CGPoint worldPointForWindowPoint(CGPoint point) override;
    CGPoint windowPointForWorldPoint(CGPoint point) override;
    CGPoint pointInNode_forWorldPoint(CCNode* node, CGPoint point) override;
    CGPoint worldPointForPoint_inNode(CGPoint point, CCNode* node) override;
    CGRect worldRectForRect_inNode(const CGRect& rect, CCNode* node) override;
    CGPoint worldPointForPoint_inView(CGPoint point, platform::View* view) override;
    CGPoint pointInView_forWorldPoint(platform::View* view, CGPoint point) override;

private:
    Weak<CCNode> m_contentLayer;
};
