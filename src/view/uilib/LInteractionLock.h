#pragma once

// One counted hold on the application's ignoring of interaction events. Made holding
// (begin), it ends the hold exactly once: at end(), or when it goes away without it,
// so an animation whose completion is dropped (cut short, its stop lost, the run
// reset) still gives interaction back. Capture it in the completion that ends it.

#include "platform/foundation/Object.h"

class LInteractionLock final : public platform::Object {
public:
    // Begins ignoring interaction events now.
    static Ref<LInteractionLock> begin();
    LInteractionLock();
    ~LInteractionLock() override;

    // Ends the hold; later calls do nothing.
    void end();
    bool isHolding() const { return m_holding; }

    // Holds of this kind not ended yet (the probes check it returns to 0).
    static int32_t outstanding();

private:
    bool m_holding = true;
};
