/*
 * Pairs each begin of the application's ignoring of interaction events with one end, and counts
 * the open holds in a plain integer without locking.
 */
#include "view/uilib/LInteractionLock.h"

#include "platform/ui/Application.h"

namespace {
int32_t s_outstanding = 0;
}

Ref<LInteractionLock> LInteractionLock::begin()
{
    return makeRef<LInteractionLock>();
}

LInteractionLock::LInteractionLock()
{
    platform::Application::sharedApplication().beginIgnoringInteractionEvents();
    ++s_outstanding;
}

LInteractionLock::~LInteractionLock()
{
    end();
}

void LInteractionLock::end()
{
    if (!m_holding)
        return;
    // Cleared first, so the destructor's own call to end() finds nothing left to do.
    m_holding = false;
    --s_outstanding;
    platform::Application::sharedApplication().endIgnoringInteractionEvents();
}

int32_t LInteractionLock::outstanding()
{
    return s_outstanding;
}
