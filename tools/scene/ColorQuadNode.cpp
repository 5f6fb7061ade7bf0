/*
 * Draws a node as one untextured rectangle in its colour and opacity, then puts the current GL
 * colour back to opaque white for whatever draws next.
 */
#include "ColorQuadNode.h"

#include "platform/gl/GL.h"

ColorQuadNode::ColorQuadNode(std::string name, CGSize size, ccColor3B color)
    : m_name(std::move(name))
    , m_color(color)
{
    setContentSize(size);
}

void ColorQuadNode::draw()
{
    CGSize size = contentSizeInPixels();
    // Corner order suits a triangle strip: two triangles sharing the diagonal.
    const GLfloat vertices[] = { 0, 0, size.width, 0, 0, size.height, size.width, size.height };
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColor4ub(m_color.r, m_color.g, m_color.b, m_opacity);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glColor4ub(255, 255, 255, 255);
}
