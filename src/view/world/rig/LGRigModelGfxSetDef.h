/*
 * Declares the group that a look collects its graphics from.
 */
#pragma once

// A named group of rig graphics definitions.

#include "view/world/rig/LGRigModelGfxDef.h"

class LGRigModelGfxSetDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LGRigModelGfxSetDef, "LGRigModelGfxSetDef")
public:
    // Replaces any earlier members; a graphic given twice is held once.
    void initWithIdentifier_gfx(std::string identifier, std::vector<Ref<LGRigModelGfxDef>> gfx);
    const std::vector<Ref<LGRigModelGfxDef>>& gfx() const { return m_gfx; }

private:
    std::vector<Ref<LGRigModelGfxDef>> m_gfx;
};
