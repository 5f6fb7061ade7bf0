#pragma once

// Splits the outgoing scene into rows that slide apart; the incoming scene closes
// together the same way.

#include "view/engine/transitions/CCTransitionSplitCols.h"

class CCTransitionSplitRows : public CCTransitionSplitCols {
public:
    Ref<CCActionInterval> action() override;
};
