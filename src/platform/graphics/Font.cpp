/*
 * Builds font objects from a requested name and a pixel size. The name is resolved to a family and
 * weight once; resizing reuses that answer, and the constructor fetches the ascender and descender
 * anew for its size.
 */
#include "platform/graphics/Font.h"

#include "platform/foundation/Format.h"
#include "platform/graphics/FontLibrary.h"

#include <cmath>

namespace platform {

Ref<Font> Font::fontWithName_size(const std::string& name, float size)
{
    // The finite test must stay: NaN <= 0 is false, so the comparison alone would let NaN through.
    if (!std::isfinite(size) || size <= 0)
        return {};
    std::string family;
    bool bold = false;
    if (!fontlibrary::resolve(name, &family, &bold))
        return {};
    return makeRef<Font>(name, family, bold, size);
}

Font::Font(std::string fontName, std::string familyName, bool bold, float pointSize)
    : m_fontName(std::move(fontName))
    , m_familyName(std::move(familyName))
    , m_bold(bold)
    , m_pointSize(pointSize)
{
    fontlibrary::metrics(m_familyName, m_bold, m_pointSize, &m_ascender, &m_descender);
}

Ref<Font> Font::fontWithSize(float size) const
{
    if (!std::isfinite(size) || size <= 0)
        return {};
    return makeRef<Font>(m_fontName, m_familyName, m_bold, size);
}

std::string Font::pangoDescription() const
{
    // %g drops trailing zeros, so size 12.5 gives "12.5px".
    return stringWithFormat("%s%s %gpx", m_familyName.c_str(), m_bold ? " Bold" : "", double(m_pointSize));
}

std::string Font::description() const
{
    return stringWithFormat("<Font = %p | %s (%s) %.1f>", static_cast<const void*>(this), m_fontName.c_str(),
        pangoDescription().c_str(), double(m_pointSize));
}

} // namespace platform
