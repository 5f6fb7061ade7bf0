/*
 * Sets the node's colour as the GL colour, then fills from its position to the opposite corner.
 */
#include "view/engine/nodes/LRectNode.h"

#include "platform/gl/GL.h"
#include "view/engine/textures/CCRenderTexture.h"

void LRectNode::draw()
{
    CCNode::draw();
    glColor4ub(m_color.r, m_color.g, m_color.b, m_color.a);
    CGPoint from = position();
    CGSize size = contentSize();
    drawFilledRect(from, CGPointMake(from.x + size.width, from.y + size.height));
}
