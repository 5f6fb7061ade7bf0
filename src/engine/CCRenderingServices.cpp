/*
 * Holds one lazily built service object and resets it by assignment.
 */
#include "engine/CCRenderingServices.h"

CCRenderingServices& CCRenderingServices::shared()
{
    static CCRenderingServices services;
    return services;
}

void CCRenderingServices::reset()
{
    shared() = CCRenderingServices {};
}
