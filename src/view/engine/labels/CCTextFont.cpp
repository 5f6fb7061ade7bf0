/*
 * Forwards each font lookup to the registered CCTextFontServices object.
 */
#include "view/engine/labels/CCTextFont.h"

Ref<CCTextFont> CCTextFont::fontWithName_size(const std::string& name, float size)
{
    return platform::Services::get<CCTextFontServices>()->fontWithName_size(name, size);
}
