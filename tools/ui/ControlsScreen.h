#pragma once

// qv-ui's controls' screen: the standard controls from a layout file, owned by a view
// controller (its outlets and actions). A paged scroll view with its page control, a
// table of 200 rows, and a button (bound by the layout's action) that opens an alert.
// Played headless in virtual time with a touch script; prints the controller,
// delegate and control calls in order, one a line:
//   <seconds> <who> <call> [details]

#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

// A fling on the table, a swipe on the pager, a tap beside the current dot, a tap on
// the button and the alert's answer, in window points of the screen at (0, 0).
extern const char* const kControlsTouches;

// The screen's controller (its view loads on first use).
Ref<platform::ViewController> makeControlsController();

// Runs the screen for the script (the built-in one when `touchesPath` is empty),
// writing frame-<seconds>.png into `outDir` for each time asked. Returns the exit status.
int runControlsScreen(const std::string& touchesPath, const std::vector<double>& pngTimes, const std::string& outDir);
