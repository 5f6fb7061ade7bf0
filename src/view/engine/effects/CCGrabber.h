#pragma once

// The off-screen framebuffer of a grid: while a grid draws, everything goes into
// the grid's texture instead of the screen.

#include "platform/foundation/Error.h"
#include "view/engine/textures/CCTexture2D.h"

#include <cstdint>

class CCGrabber : public platform::Object {
public:
    CCGrabber();
    ~CCGrabber() override;

    // Attaches the texture once; the previous framebuffer stays bound. Refused when the
    // driver cannot complete a framebuffer over the texture (some sizes and formats).
    platform::Expected<void> grab(CCTexture2D& texture);
    // Redirects drawing into the texture and clears it; afterRender undoes that.
    void beforeRender(CCTexture2D* texture);
    void afterRender(CCTexture2D* texture);

    uint32_t fbo() const { return m_fbo; }

private:
    uint32_t m_fbo = 0;
    int32_t m_oldFBO = 0;
    bool m_scissorWasOn = false;
};
