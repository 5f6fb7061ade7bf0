/*
 * Builds renderer fonts around a shared platform face, either loaded by file name or wrapped as
 * given, and passes measuring on to the text engine. The factories turn a missing face into an
 * empty reference, so the constructor's assertion holds and later methods use the face unchecked.
 */
#include "platform/graphics/ZFont.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool isFontFileName(const std::string& name)
{
    // The shortest name accepted is one character plus the extension, as in "a.ttf". For shorter
    // names such as "ttf", size() - 4 would wrap around and substr would throw.
    if (name.size() < 5)
        return false;
    std::string extension = name.substr(name.size() - 4);
    // Only the copy is lowered, so "A.TTF" passes and is still looked up as written.
    std::transform(
        extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".ttf" || extension == ".otf";
}

} // namespace

ZFont::ZFont(Ref<Font> font, bool wrapped)
    : m_font(std::move(font))
    , m_wrapped(wrapped)
{
    QV_ASSERT(m_font, "a renderer font needs a face");
}

Ref<ZFont> ZFont::fontWithName_pointSize(const std::string& fileName, float pointSize)
{
    if (!isFontFileName(fileName))
        return {};
    Ref<Font> font = Font::fontWithName_size(fileName, pointSize);
    if (!font)
        return {};
    return makeRef<ZFont>(std::move(font), false);
}

Ref<ZFont> ZFont::fontWithUIFont(Ref<Font> font)
{
    if (!font)
        return {};
    return makeRef<ZFont>(std::move(font), true);
}

Ref<ZFont> ZFont::fontWithSize(float pointSize) const
{
    Ref<Font> font = m_font->fontWithSize(pointSize);
    if (!font)
        return {};
    // The resized font keeps the wrapped flag of the one it came from.
    return makeRef<ZFont>(std::move(font), m_wrapped);
}

Size ZFont::sizeOfText(const std::string& text, Size constraint, LineBreakMode mode) const
{
    return TextEngine::sizeOfText(text, *m_font, constraint, mode);
}

std::string ZFont::description() const
{
    return stringWithFormat("<ZFont = %p | %s (%s) %.1f leading %.1f>", static_cast<const void*>(this),
        fontName().c_str(), familyName().c_str(), double(pointSize()), double(leading()));
}

} // namespace platform
