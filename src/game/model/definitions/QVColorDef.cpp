/*
 * Builds colour objects from content dictionaries and converts their integer components to the
 * platform's float and byte colours. Components are stored unchecked, so each conversion treats an
 * out-of-range value its own way: 300 becomes about 1.18 in uiColor but 44 in the byte forms.
 */
#include "game/model/definitions/QVColorDef.h"

#include "platform/foundation/Format.h"

Ref<QVColorDef> QVColorDef::colorWithDictionary(const platform::Value& color)
{
    if (!color.isDictionary())
        return {};
    Ref<QVColorDef> made = makeRef<QVColorDef>();
    made->m_red = color["red"].intValue();
    made->m_green = color["green"].intValue();
    made->m_blue = color["blue"].intValue();
    // An explicit alpha of 0 must stay 0, so absence is tested through the pointer, not the value.
    const platform::Value* alpha = color.find("alpha");
    made->m_alpha = alpha ? alpha->intValue() : 255;
    return made;
}

platform::Color QVColorDef::uiColor() const
{
    return { float(m_red / 255.0), float(m_green / 255.0), float(m_blue / 255.0), float(m_alpha / 255.0) };
}

platform::Color3B QVColorDef::cc3Color() const
{
    return { uint8_t(m_red), uint8_t(m_green), uint8_t(m_blue) };
}

platform::Color4B QVColorDef::cc4Color() const
{
    return { uint8_t(m_red), uint8_t(m_green), uint8_t(m_blue), uint8_t(m_alpha) };
}

std::string QVColorDef::description() const
{
    return platform::stringWithFormat("QVColorDef(%d, %d, %d, %d)", m_red, m_green, m_blue, m_alpha);
}
