/*
 * Swaps a pill-shaped LPillFrame into the inherited frame and button pair.
 */
#pragma once

#include "view/uilib/LButtonFrame.h"
#include "view/uilib/LProgressFrame.h"

class LButtonPillFrame : public LButtonFrame {
public:
    Ref<LFrame> newFrame(const platform::Rect& rect) const override { return makeRef<LPillFrame>(rect); }
    /* Null before initialisation or after setFrame stores another kind. */
    LPillFrame* getPillFrame() const { return dynamic_cast<LPillFrame*>(frame().get()); }
};
