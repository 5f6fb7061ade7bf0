/*
 * Builds the one-line text that describes a texture, joining its class, address, texture name and
 * debug name with its pixel size and largest texture coordinates.
 */
#include "view/world/nodes/LGTexture2D.h"

#include "platform/foundation/Format.h"
#include "view/engine/support/ccMacros.h"

std::string LGTexture2D::description() const
{
    return platform::stringWithFormat("<%@ = %08X | Name = %i | debugName = %@ | Dimensions = %ix%i | Coordinates = "
                                      "(%.2f, %.2f)>",
        ccClassName(*this), uintptr_t(this), int32_t(name()), m_debugName, int32_t(pixelsWide()), int32_t(pixelsHigh()),
        double(maxS()), double(maxT()));
}
