#pragma once

// qv-ui --second-screen: the town's GL scene, where a drag pans and two fingers pinch
// (GestureDemo), and a "Pets" button that presents the controls' screen (ControlsScreen)
// modally with the animated slide. On it the script flings the table of 200 rows,
// swipes the pager, taps the page control and the button, and answers the alert; the
// pets' screen is dismissed again after. All headless in virtual time at 60 frames a
// second. Prints, in order, the controllers' calls, the delegates' and controls' calls
// and the gesture states, one a line:
//   <seconds> <who> <call> [details]
// and writes second-<seconds>.png for each time asked.

#include <string>
#include <vector>

// The built-in script: the gestures, the tap on "Pets", then the controls' script
// moved to start once the slide has ended.
std::string secondScreenTouches();

// Returns the exit status (1 when the script, GL or a PNG fails; the reason on
// standard error).
int runSecondScreen(const std::string& touchesPath, const std::vector<double>& pngTimes, const std::string& outDir);
