#pragma once

// qv-hud's scenes of the paged lists, the tap menu and the named frame animations.

class HudRun;
struct HudProbe;

// The three scenes below on a stage of their own (the world director's GL view), the
// probe's pack already in the resource cache; PNGs "qv-hud-<name>.png" in its folder.
bool runListScenes(HudProbe& probe);

// An item list of seven cells, three a page, its neighbours previewed, dragged a page
// on by a finger and then sent past its end.
int runItemListScene(HudRun& run);
// A tap menu in the GL scene beside the town's own tap: taps on its enabled item
// trigger it; taps on its disabled or hidden items, or beside them, reach the town.
int runTapMenuScene(HudRun& run);
// The pack's named image-view animations; "hoplin" played in an image view.
int runFrameAnimationScene(HudRun& run);
