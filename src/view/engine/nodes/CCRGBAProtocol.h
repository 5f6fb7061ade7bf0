#pragma once

// Colour and opacity of a drawable node (sprites, labels, colour layers);
// the fade and tint actions drive nodes through it.

#include "view/engine/support/ccTypes.h"

class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() = default;
    virtual void setColor(ccColor3B color) = 0;
    virtual ccColor3B color() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual uint8_t opacity() const = 0;
    // Whether opacity is premultiplied into the drawn colour.
    virtual void setOpacityModifyRGB(bool) { }
    virtual bool doesOpacityModifyRGB() const { return false; }
};
