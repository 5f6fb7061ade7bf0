/*
 * Fills a named group with graphics, dropping repeats but keeping the order in which each was
 * first given.
 */
#include "view/world/rig/LGRigModelGfxSetDef.h"

QV_DEFINE_DEFINITION(LGRigModelGfxSetDef, LGameDefinition)

void LGRigModelGfxSetDef::initWithIdentifier_gfx(std::string identifier, std::vector<Ref<LGRigModelGfxDef>> gfx)
{
    initWithIdentifier(std::move(identifier));
    m_gfx.clear();
    for (const Ref<LGRigModelGfxDef>& def : gfx)
        LGRigAddUniqueDef(m_gfx, def);
}
