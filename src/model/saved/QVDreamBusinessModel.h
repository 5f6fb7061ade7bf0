#pragma once

// Declared with the other dream kinds.
#include "model/saved/QVDreamModel.h"
