#pragma once

// Landmarks are declared beside the building model they add nothing to.
#include "game/model/saved/QVBuildingModel.h"
