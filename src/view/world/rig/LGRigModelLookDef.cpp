/*
 * Builds a look from its sets and flattens them into one list of graphics, computed afresh on each
 * call.
 */
#include "view/world/rig/LGRigModelLookDef.h"

QV_DEFINE_DEFINITION(LGRigModelLookDef, LGameDefinition)

void LGRigModelLookDef::initWithIdentifier_gfxSets(
    std::string identifier, std::vector<Ref<LGRigModelGfxSetDef>> gfxSets)
{
    initWithIdentifier(std::move(identifier));
    m_gfxSets.clear();
    for (const Ref<LGRigModelGfxSetDef>& set : gfxSets)
        LGRigAddUniqueDef(m_gfxSets, set);
}

std::vector<Ref<LGRigModelGfxDef>> LGRigModelLookDef::computeGfxDefs() const
{
    std::vector<Ref<LGRigModelGfxDef>> defs;
    // Only saves reallocations; a look with more graphics still fits.
    defs.reserve(128);
    // Sets may share graphics: sets holding A, B and B, C give A, B, C.
    for (const Ref<LGRigModelGfxSetDef>& set : m_gfxSets)
        for (const Ref<LGRigModelGfxDef>& def : set->gfx())
            LGRigAddUniqueDef(defs, def);
    return defs;
}

std::vector<std::string> LGRigModelLookDef::computeGfxDefIdentifiers() const
{
    std::vector<std::string> identifiers;
    for (const Ref<LGRigModelGfxDef>& def : computeGfxDefs())
        identifiers.push_back(def->definitionIdentifier());
    return identifiers;
}
