#pragma once

// Rig graphics: what is drawn for a bone graphics key. A graphics definition
// dresses one bone with a sprite frame (its identifier), an anchor, a size and a
// colour key; sets group graphics; looks group sets. All three are definitions,
// read from a graphics info file and found by identifier.

#include "game/model/definitions/LGameDefinition.h"
#include "platform/foundation/CGGeometry.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class LGRigModelGfxDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LGRigModelGfxDef, "LGRigModelGfxDef")
public:
    // Parses a graphics info file and registers its graphics, then its sets (by
    // position in "gfx_info"), then its looks (by set name, in the registry). Bytes
    // that are not JSON register nothing and report nothing. A set naming a position
    // outside "gfx_info", or a look naming a set that is not registered, is refused
    // with a log line and not registered; the rest of the file still loads.
    static void rigModelGfxDeserializeFromData(std::span<const uint8_t> bytes);

    // One "gfx_info" entry; the identifier is its "identifier".
    bool initWithDictionary(const platform::Value& entry) override;

    std::string gfxSetIdentifier() const { return m_entry["gfxSetIdentifier"].stringValue(); }
    // The bone graphics key this definition dresses.
    std::string boneIdentifier() const { return m_entry["boneIdentifier"].stringValue(); }
    std::string rigType() const { return m_entry["rigType"].stringValue(); }
    std::string colorKey() const { return m_entry["colorKey"].stringValue(); }
    // Read on first request, then kept.
    CGPoint anchor() const;
    CGSize size() const;
    const platform::Value& entry() const { return m_entry; }

private:
    platform::Value m_entry;
    mutable CGPoint m_anchor;
    mutable CGSize m_size;
    mutable bool m_setAnchor = false;
    mutable bool m_setSize = false;
};

// A set of definitions without repeats, in the order first added.
template <typename T> void LGRigAddUniqueDef(std::vector<Ref<T>>& set, const Ref<T>& def)
{
    for (const Ref<T>& held : set)
        if (held.get() == def.get())
            return;
    set.push_back(def);
}
