/*
 * Makes menu items from a text and a font, and lets the font be changed later. New items copy the
 * shared default name and size, so the defaults have to be set before an item is created. Changing
 * one item's font builds a new label from the old label's text and swaps it in through setLabel.
 */
#include "view/engine/menus/CCMenuItemFont.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/director/CCRenderingServices.h"

namespace {

uint32_t s_fontSize = 32;
// A function-local static is constructed on first use, so the name is ready even if another file's
// static initialiser asks for it.
std::string& defaultFontName()
{
    static std::string name = "Marker Felt";
    return name;
}

Ref<CCNode> makeLabel(const std::string& text, const std::string& font, uint32_t size)
{
    Ref<CCNode> label = platform::Services::get<CCRenderingServices>()->labelTTF(text, font, float(size));
    if (!label)
        LLOG_ERROR(LogGroup::Labels, "CCMenuItemFont: no label for %@ in font %@; the item shows nothing", text, font);
    return label;
}

} // namespace

Ref<CCMenuItemFont> CCMenuItemFont::itemFromString(const std::string& value)
{
    return itemFromString_block(value, {});
}

Ref<CCMenuItemFont> CCMenuItemFont::itemFromString_target_selector(
    const std::string& value, platform::Object* target, CCSelector<platform::Object*> selector)
{
    return itemFromString_block(value, blockWithTarget_selector(target, selector));
}

Ref<CCMenuItemFont> CCMenuItemFont::itemFromString_block(const std::string& value, Block block)
{
    Ref<CCMenuItemFont> item = makeRef<CCMenuItemFont>();
    item->initFromString_block(value, std::move(block));
    return item;
}

void CCMenuItemFont::initFromString_block(const std::string& value, Block block)
{
    QV_ASSERT(!value.empty(), "Value length must be greater than 0");
    // Copies, not references: after setFontSize(20) an item made at 32 stays at 32 and the next
    // one gets 20.
    m_fontName = defaultFontName();
    m_fontSize = s_fontSize;
    initWithLabel_block(makeLabel(value, m_fontName, m_fontSize), std::move(block));
}

void CCMenuItemFont::setFontSize(uint32_t size)
{
    s_fontSize = size;
}

uint32_t CCMenuItemFont::fontSize()
{
    return s_fontSize;
}

void CCMenuItemFont::setFontName(const std::string& name)
{
    defaultFontName() = name;
}

const std::string& CCMenuItemFont::fontName()
{
    return defaultFontName();
}

void CCMenuItemFont::setFontSizeObj(uint32_t size)
{
    m_fontSize = size;
    recreateLabel();
}

void CCMenuItemFont::setFontNameObj(const std::string& name)
{
    m_fontName = name;
    recreateLabel();
}

// The text is not stored in the item but read back from the current label, so this has to happen
// before setLabel removes that label.
void CCMenuItemFont::recreateLabel()
{
    auto* text = dynamic_cast<CCLabelProtocol*>(label());
    setLabel(makeLabel(text ? text->string() : std::string(), m_fontName, m_fontSize));
}
