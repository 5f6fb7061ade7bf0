/*
 * Copies the fields of a display object into a block and finds its texts on demand through the
 * owner. The owner is held weakly, so each text lookup locks it first and goes to the shared
 * string table when it is gone.
 */
#include "game/model/definitions/QVCategoryDisplayDef.h"

#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Format.h"

Ref<QVCategoryDisplayDef> QVCategoryDisplayDef::initFromDictionary_owner_prefix(
    const platform::Value& display, LGameDefinition* owner, std::string prefix)
{
    Ref<QVCategoryDisplayDef> block = makeRef<QVCategoryDisplayDef>();
    block->m_owner = Weak<LGameDefinition>(owner);
    block->m_prefix = std::move(prefix);
    block->m_uiIconName = display["ui_icon"].stringValue();
    block->m_iconScale = display["icon_scale"].floatValue();
    block->m_titleImageName = display["title_image"].stringValue();
    block->m_backgroundImageName = display["background_image"].stringValue();
    return block;
}

std::string QVCategoryDisplayDef::localizedEntry(std::string_view name) const
{
    // Prefix "display" and name "title" give "display.title".
    std::string field = platform::stringWithFormat("%@.%@", m_prefix, name);
    if (Ref<LGameDefinition> owner = m_owner.lock())
        return owner->localizedStringWithKey(field);
    return LStringTable::sharedStrings()->stringForKey(field);
}
