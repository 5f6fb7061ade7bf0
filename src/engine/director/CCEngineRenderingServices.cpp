/*
 * Registers the engine's rendering and text font services with the platform's service registry.
 */
#include "engine/director/CCEngineRenderingServices.h"

#include "engine/labels/CCTextEngineFont.h"

void CCEngineRenderingServices::install()
{
    platform::Services::set<CCRenderingServices>(makeRef<CCEngineRenderingServices>());
    platform::Services::set<CCTextFontServices>(makeRef<CCTextEngineFontServices>());
}
