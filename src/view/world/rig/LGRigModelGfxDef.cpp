/*
 * Turns a graphics info file into registered graphics, set and look definitions, in three passes
 * that build on each other. Graphics come first and are also kept by position, since sets refer to
 * them by number; looks refer to sets by name and find them in the registry. The two helpers
 * resolve a whole member list or give nothing, so one bad reference refuses its set or look while
 * the rest still loads. A graphics definition keeps its entry and converts the anchor and size
 * only when asked.
 */
#include "view/world/rig/LGRigModelGfxDef.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "view/world/rig/LGRigModelGfxSetDef.h"
#include "view/world/rig/LGRigModelLookDef.h"

#include <optional>

QV_DEFINE_DEFINITION(LGRigModelGfxDef, LGameDefinition)

namespace {

// The definitions of one set's positions, or none (logged) when a position is not
// a number naming a registered entry of this file's "gfx_info".
std::optional<std::vector<Ref<LGRigModelGfxDef>>> rigGfxSetMembers(
    const std::string& name, const platform::Value& positions, const std::vector<Ref<LGRigModelGfxDef>>& byPosition)
{
    if (!positions.isArray()) {
        LLOG_ERROR(LogGroup::Rig, "rig graphics set %@ refused: its positions are not an array", name);
        return std::nullopt;
    }
    std::vector<Ref<LGRigModelGfxDef>> members;
    for (const platform::Value& position : positions.arrayItems()) {
        // Anything but a number becomes -1, so the range test refuses it together with negative
        // positions.
        const int64_t index = position.isNumber() ? position.longLongValue() : -1;
        // The sign is tested before the cast, which would turn -1 into a huge index. With three
        // entries, positions 0 to 2 can pass and 3 is refused, as is a position whose own entry
        // was refused.
        if (index < 0 || uint64_t(index) >= byPosition.size() || !byPosition[size_t(index)]) {
            LLOG_ERROR(LogGroup::Rig, "rig graphics set %@ refused: position %@ names no graphics in \"gfx_info\"",
                name, position.description());
            return std::nullopt;
        }
        LGRigAddUniqueDef(members, byPosition[size_t(index)]);
    }
    return members;
}

// The sets one look names, without repeats, or none (logged) when a name is not text or no such
// set is registered yet.
std::optional<std::vector<Ref<LGRigModelGfxSetDef>>> rigGfxLookSets(
    const std::string& name, const platform::Value& setNames)
{
    if (!setNames.isArray()) {
        LLOG_ERROR(LogGroup::Rig, "rig look %@ refused: its sets are not an array", name);
        return std::nullopt;
    }
    std::vector<Ref<LGRigModelGfxSetDef>> sets;
    for (const platform::Value& setName : setNames.arrayItems()) {
        Ref<LGRigModelGfxSetDef> set
            = setName.isString() ? LGRigModelGfxSetDef::definition(setName.stringValue()) : Ref<LGRigModelGfxSetDef>();
        if (!set) {
            LLOG_ERROR(LogGroup::Rig, "rig look %@ refused: no graphics set %@", name, setName.description());
            return std::nullopt;
        }
        LGRigAddUniqueDef(sets, set);
    }
    return sets;
}

} // namespace

bool LGRigModelGfxDef::initWithDictionary(const platform::Value& entry)
{
    initWithIdentifier(entry["identifier"].stringValue());
    m_entry = entry;
    // Clearing both flags makes anchor() and size() read the new entry instead of values kept from
    // an earlier one.
    m_setAnchor = false;
    m_setSize = false;
    return true;
}

CGPoint LGRigModelGfxDef::anchor() const
{
    // A flag, not the value, tells whether the anchor was read, because (0, 0) can be a real
    // anchor.
    if (!m_setAnchor) {
        m_anchor = CGPoint { m_entry["anchorX"].floatValue(), m_entry["anchorY"].floatValue() };
        m_setAnchor = true;
    }
    return m_anchor;
}

CGSize LGRigModelGfxDef::size() const
{
    if (!m_setSize) {
        m_size = CGSize { m_entry["width"].floatValue(), m_entry["height"].floatValue() };
        m_setSize = true;
    }
    return m_size;
}

void LGRigModelGfxDef::rigModelGfxDeserializeFromData(std::span<const uint8_t> bytes)
{
    platform::Expected<platform::Value> parsed
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed)
        return;
    const platform::Value& info = *parsed;

    // Graphics by their position in "gfx_info"; a refused entry leaves its position empty.
    std::vector<Ref<LGRigModelGfxDef>> byPosition;
    for (const platform::Value& entry : info["gfx_info"].arrayItems()) {
        if (!entry.isDictionary() || !entry["identifier"].isString()) {
            LLOG_ERROR(LogGroup::Rig, "rig graphics entry %zu refused: not an object with a text \"identifier\"",
                byPosition.size());
            // The blank holds the place: with entry 1 refused, position 2 still names the third
            // entry.
            byPosition.emplace_back();
            continue;
        }
        Ref<LGRigModelGfxDef> def = makeRef<LGRigModelGfxDef>();
        def->initWithDictionary(entry);
        LGameDefinition::registerDefinition(def);
        byPosition.push_back(std::move(def));
    }

    for (const platform::Value::Entry& set : info["gfx_sets"].dictionaryEntries()) {
        std::optional<std::vector<Ref<LGRigModelGfxDef>>> members
            = rigGfxSetMembers(std::string(set.key), set.value, byPosition);
        if (!members)
            continue;
        Ref<LGRigModelGfxSetDef> def = makeRef<LGRigModelGfxSetDef>();
        def->initWithIdentifier_gfx(std::string(set.key), std::move(*members));
        LGameDefinition::registerDefinition(std::move(def));
    }

    // Looks run after the sets so that a look can name a set from this same file.
    for (const platform::Value::Entry& look : info["gfx_looks"].dictionaryEntries()) {
        std::optional<std::vector<Ref<LGRigModelGfxSetDef>>> sets = rigGfxLookSets(std::string(look.key), look.value);
        if (!sets)
            continue;
        Ref<LGRigModelLookDef> def = makeRef<LGRigModelLookDef>();
        def->initWithIdentifier_gfxSets(std::string(look.key), std::move(*sets));
        LGameDefinition::registerDefinition(std::move(def));
    }
}
