#pragma once

// The root of what the director shows: a window-sized node.

#include "view/engine/nodes/CCFrameDamage.h"
#include "view/engine/nodes/CCNode.h"

class CCScene : public CCNode {
public:
    CCScene();
    static Ref<CCScene> node() { return makeRef<CCScene>(); }
    // Scene transitions answer true; the director then leaves the switch-over to them.
    virtual bool isTransitionScene() const { return false; }
    // Once a frame, after the scheduler and before any drawing, whether or not the frame
    // is drawn: state a scene keeps in step with what is on screen is brought up to date.
    virtual void prepareFrame() { }
    // Whether its next drawing (as things stand now) covers every pixel of the window with
    // an opaque colour, so that nothing drawn under the scene can show. Only a scene
    // certain of it says yes.
    virtual bool fillsWindowOpaquely() { return false; }
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }
    // Before a frame shown in a window that keeps its last picture: adds to `damage` what
    // the scene's nodes that compare their own drawing (batch pools) will draw differently
    // from the frame shown last, and makes them ready to draw. Every other change of the
    // scene is counted by the nodes' setters (CCNode::drawingChangeCount). Returns false
    // when the scene cannot tell (the whole frame is drawn again).
    bool collectFrameDamage(CCFrameDamage& damage) override;
    // After such a frame was drawn: false when what the scene drew did not match what it
    // collected (a node changed while the frame was drawn): the next frame is drawn whole.
    bool finishCollectedFrame(bool drawn) override;

    // While such a frame is drawn: where the scene's parent space lies on the framebuffer
    // (the watched nodes' boxes are placed through it).
    void noteDrawnPlacement(const CCFramebufferPlacement& placement);

private:
    std::vector<Ref<CCNode>> m_collected; // this frame's comparing nodes
    CCFramebufferPlacement m_drawnPlacement;
    bool m_placementDrawn = false; // this frame drew the scene
    bool m_placementMoved = false; // ... elsewhere than the boxes were placed
    uint64_t m_boxedRound = 0; // the round the watched nodes were last collected in
    uint64_t m_boxedChanges = 0; // their change count then
};
