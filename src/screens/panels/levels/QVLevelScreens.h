#pragma once

// Puts the player-level screens where the town asks for them: the level-up queue behind
// the town's queue seam, and the level-up screen and the level popup under their names
// in the town's hosted screens.

namespace QVLevelScreens {

void registerScreens();

} // namespace QVLevelScreens
