#pragma once

// qv-ui's second screen: the standard controls from a layout file. A paged scroll
// view with its page control, a table of 200 rows, and a button (bound by the
// layout's action) that opens an alert. Played headless in virtual time with a
// touch script; prints the delegate and control calls in order, one a line:
//   <seconds> <who> <call> [details]

#include <string>
#include <vector>

// Runs the screen for the script (the built-in one when `touchesPath` is empty),
// writing frame-<seconds>.png into `outDir` for each time asked. Returns the exit status.
int runControlsScreen(const std::string& touchesPath, const std::vector<double>& pngTimes, const std::string& outDir);
