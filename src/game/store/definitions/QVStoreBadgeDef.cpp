/*
 * Loads store badges and keeps a process-wide index from special use to badges. initWithDictionary
 * adds to the index as a side effect, and getSpecialBadgeDef draws from it. Loading only ever
 * appends, so resetSpecialBadgeCache has to run before the same definitions are loaded again, or
 * each badge is filed twice.
 */
#include "game/store/definitions/QVStoreBadgeDef.h"

#include "base/core/NSArrayGameUtilities.h"
#include "base/core/UIColorHelpers.h"
#include "base/network/resources/UIImageResources.h"
#include "platform/foundation/SharedSlot.h"

#include <map>

QV_DEFINE_DEFINITION(QVStoreBadgeDef, QVGameDef)

namespace {

// Special-use name to the badges that serve it, in load order.
std::map<std::string, std::vector<LDefinitionProxy<QVStoreBadgeDef>>, std::less<>>& specialBadgeCache()
{
    // The transparent comparator lets specialBadgeDefs look up a string_view without building a
    // string.
    static platform::SharedSlot<std::map<std::string, std::vector<LDefinitionProxy<QVStoreBadgeDef>>, std::less<>>>
        cache;
    return cache.value();
}

} // namespace

bool QVStoreBadgeDef::initWithDictionary(const platform::Value& record)
{
    // A record the base refuses stops here, before anything reaches the shared index.
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_fontSize = record["font_size"].intValue();
    m_backgroundImageName = record["background_image_name"].stringValue();
    m_textRotation = record["text_rotation_angle"].intValue();
    m_textColor = record["text_color"].unsignedIntValue();
    const platform::Value& center = record["text_center"];
    m_textCenter = { float(center["x"].intValue()), float(center["y"].intValue()) };
    for (const platform::Value& usage : record["special_usage"].arrayItems()) {
        if (!usage.isString() || usage.stringValue().empty())
            continue;
        m_specialUsage.push_back(usage.stringValue());
        // Files a proxy made from the identifier, not this object. Repeats are kept and weigh the
        // draw: if one badge names a use twice and another names it once, the first is picked two
        // times in three.
        specialBadgeCache()[usage.stringValue()].push_back(proxyWithIdentifier(definitionIdentifier()));
    }
    return true;
}

Ref<QVStoreBadgeDef> QVStoreBadgeDef::getSpecialBadgeDef(std::string_view specialUsage)
{
    LDefinitionProxy<QVStoreBadgeDef> picked = NSArray::randomObject(specialBadgeDefs(specialUsage));
    // A badge filed by an earlier load may be gone from the registry: none then.
    return picked.hasValidGameDefinition() ? picked.get() : nullptr;
}

std::vector<LDefinitionProxy<QVStoreBadgeDef>> QVStoreBadgeDef::specialBadgeDefs(std::string_view specialUsage)
{
    auto found = specialBadgeCache().find(specialUsage);
    // Uses find rather than the index operator, so asking for an unknown use adds no empty entry.
    // The list is returned as a copy, which a later reset does not touch.
    return found == specialBadgeCache().end() ? std::vector<LDefinitionProxy<QVStoreBadgeDef>> {} : found->second;
}

void QVStoreBadgeDef::resetSpecialBadgeCache()
{
    specialBadgeCache().clear();
}

Ref<platform::Image> QVStoreBadgeDef::badgeImage() const
{
    return m_backgroundImageName.empty() ? nullptr : UIImage::assetImageNamed(m_backgroundImageName);
}

platform::Color QVStoreBadgeDef::badgeTextColor() const
{
    return UIColor::colorWithPackedValue(m_textColor);
}
