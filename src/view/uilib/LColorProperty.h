#pragma once

// Colours as declared properties of the UI library's classes, so that their looks can
// be observed and set by name (a tab strip passing its style on to every tab). A colour
// crosses as an array of four numbers: red, green, blue, alpha from 0 to 1,
// then the colour model.

#include "platform/foundation/Class.h"
#include "platform/graphics/Color.h"

namespace platform {

template <> struct PropertyTraits<Color> {
    static constexpr char typeCode = '@';
    static Value toValue(const Color& c)
    {
        return Value::array({ Value(double(c.red)), Value(double(c.green)), Value(double(c.blue)),
            Value(double(c.alpha)), Value(int(c.model)) });
    }
    // Anything but four numbers reads as opaque black.
    static Color fromValue(const Value& v)
    {
        const auto& items = v.arrayItems();
        if (items.size() < 4)
            return Color { 0, 0, 0, 1 };
        Color c { float(items[0].doubleValue()), float(items[1].doubleValue()), float(items[2].doubleValue()),
            float(items[3].doubleValue()) };
        if (items.size() > 4)
            c.model = ColorSpaceModel(items[4].intValue());
        return c;
    }
};

} // namespace platform
