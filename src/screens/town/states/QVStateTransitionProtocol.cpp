/*
 * Holds the single unowned pointer to the current town.
 */
#include "screens/town/states/QVStateTransitionProtocol.h"

namespace {

QVTownScreenProtocol* g_currentTown = nullptr;

} // namespace

QVTownScreenProtocol* QVTownScreenProtocol::current()
{
    return g_currentTown;
}

void QVTownScreenProtocol::setCurrent(QVTownScreenProtocol* town)
{
    g_currentTown = town;
}

// The comparison lets an old town go after its successor has registered without erasing the
// successor.
void QVTownScreenProtocol::clearCurrent(QVTownScreenProtocol* town)
{
    if (g_currentTown == town)
        g_currentTown = nullptr;
}
