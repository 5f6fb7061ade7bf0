#pragma once

// A look: graphics sets that together dress every bone of a kind of pet or train.

#include "view/world/rig/LGRigModelGfxSetDef.h"

class LGRigModelLookDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LGRigModelLookDef, "LGRigModelLookDef")
public:
    void initWithIdentifier_gfxSets(std::string identifier, std::vector<Ref<LGRigModelGfxSetDef>> gfxSets);
    const std::vector<Ref<LGRigModelGfxSetDef>>& gfxSets() const { return m_gfxSets; }
    // The graphics of all its sets, each once.
    std::vector<Ref<LGRigModelGfxDef>> computeGfxDefs() const;
    std::vector<std::string> computeGfxDefIdentifiers() const;

private:
    std::vector<Ref<LGRigModelGfxSetDef>> m_gfxSets;
};
