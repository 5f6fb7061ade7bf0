#pragma once

// qv-ui's controller screen: a town controller with a child panel and a bouncing
// badge, a shop controller presented over it with the animated slide and dismissed
// again, all on virtual time at 60 frames a second.

#include <string>
#include <vector>

// Prints every controller and animation delegate call, in order, as
//   <seconds> <controller or animation> <call>
// and writes controllers-<seconds>.png for each time asked. Returns the exit status.
int runControllerDemo(const std::string& outDir, const std::vector<double>& pngTimes);
