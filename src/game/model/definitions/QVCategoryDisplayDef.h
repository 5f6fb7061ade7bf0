#pragma once

// The display block (icon, images, texts) of a store category, travel category or
// pet control: the object its owner keeps under "display". Its texts are the
// owner's localized fields "prefix.name" ("StoreCategoryDef.pets.display.title").

#include "game/model/definitions/LGameDefinition.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>

class QVCategoryDisplayDef final : public platform::Object {
public:
    // A block from the object (anything else gives an empty block); the owner is not
    // retained.
    static Ref<QVCategoryDisplayDef> initFromDictionary_owner_prefix(
        const platform::Value& display, LGameDefinition* owner, std::string prefix);

    Ref<LGameDefinition> owner() const { return m_owner.lock(); }
    const std::string& prefix() const { return m_prefix; }
    const std::string& uiIconName() const { return m_uiIconName; }
    float iconScale() const { return m_iconScale; }
    const std::string& titleImageName() const { return m_titleImageName; }
    const std::string& backgroundImageName() const { return m_backgroundImageName; }

    // The owner's localized text "prefix.name"; the missing-key marker once the owner is gone.
    std::string localizedEntry(std::string_view name) const;
    std::string localizedTitle() const { return localizedEntry("title"); }
    std::string localizedSubtitle() const { return localizedEntry("subtext"); }

private:
    Weak<LGameDefinition> m_owner;
    std::string m_prefix;
    std::string m_uiIconName;
    float m_iconScale = 0;
    std::string m_titleImageName;
    std::string m_backgroundImageName;
};
