#pragma once

// Landmarks are declared beside the building model they add nothing to.
#include "model/saved/QVBuildingModel.h"
