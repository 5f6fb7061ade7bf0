#pragma once

// Texels times opaque white are the texels: a draw whose vertex colours are all opaque
// white gives the same pixels with GL_REPLACE, and the driver leaves out the colours'
// interpolation and product. For the length of a scope around such a draw, with texturing
// on and the texture mode at GL_MODULATE, the mode is GL_REPLACE; any other mode the
// caller set stays.

#include "view/engine/support/ccTypes.h"

class LGOpaqueWhiteReplace {
public:
    // The vertices [begin, end) of the draw.
    LGOpaqueWhiteReplace(const ccV3F_C4B_T2F* begin, const ccV3F_C4B_T2F* end);
    ~LGOpaqueWhiteReplace();
    LGOpaqueWhiteReplace(const LGOpaqueWhiteReplace&) = delete;
    LGOpaqueWhiteReplace& operator=(const LGOpaqueWhiteReplace&) = delete;

private:
    bool m_replaced = false;
};
