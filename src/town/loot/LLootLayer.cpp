/*
 * Keeps the layer's depth as an integer and hands it to the engine as a float.
 */
#include "town/loot/LLootLayer.h"

void LLootLayer::initAtVertexZ(uint32_t vertexZ)
{
    m_vertexZ = vertexZ;
    setVertexZ(float(vertexZ));
}
