/*
 * Puts newly made engine implementations of the rendering and text font services into the
 * platform's registry.
 */
#include "view/engine/director/CCEngineRenderingServices.h"

#include "view/engine/labels/CCTextEngineFont.h"

void CCEngineRenderingServices::install()
{
    platform::Services::set<CCRenderingServices>(makeRef<CCEngineRenderingServices>());
    platform::Services::set<CCTextFontServices>(makeRef<CCTextEngineFontServices>());
}
