#pragma once

// Converts between world points and the platform's window and view points
// (origin top left) and the node spaces of scene nodes.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

class CCNode;
namespace platform {
class View;
}

class LGScreenCoordinateConverter : public platform::Object {
public:
    // The screen conversions are the window conversions.
    virtual CGPoint worldPointForScreenPoint(CGPoint point) = 0;
    virtual CGPoint screenPointForWorldPoint(CGPoint point) = 0;
    // Points of the GL view's window.
    virtual CGPoint worldPointForWindowPoint(CGPoint point) = 0;
    virtual CGPoint windowPointForWorldPoint(CGPoint point) = 0;
    // Scene nodes
    virtual CGPoint pointInNode_forWorldPoint(CCNode* node, CGPoint point) = 0;
    virtual CGPoint worldPointForPoint_inNode(CGPoint point, CCNode* node) = 0;
    virtual CGRect worldRectForRect_inNode(const CGRect& rect, CCNode* node) = 0;
    // Platform views
    virtual CGPoint worldPointForPoint_inView(CGPoint point, platform::View* view) = 0;
    virtual CGPoint pointInView_forWorldPoint(platform::View* view, CGPoint point) = 0;
};
