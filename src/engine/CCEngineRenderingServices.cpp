/*
 * Puts the engine's rendering and font implementations into the service registry, one per
 * interface.
 */
#include "engine/CCEngineRenderingServices.h"

#include "engine/CCTextEngineFont.h"

void CCEngineRenderingServices::install()
{
    platform::Services::set<CCRenderingServices>(makeRef<CCEngineRenderingServices>());
    platform::Services::set<CCTextFontServices>(makeRef<CCTextEngineFontServices>());
}
