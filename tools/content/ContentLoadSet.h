#pragma once

// The rest of what the game's start-up loading fetches, beside the definitions, strings,
// store data, pet rig, textures and UI assets the other writers make:
//   "buildinfo.json"                 {"build_num": 1}
//   "trains.rigAnimSet.gz"           the "loco" rig: loco_idle_fr, loco_walk_fr, loco_run_fr
//   "trains_gfx_info.json.gz"        its looks "steam", "express", "fire" and "smoke", dressed
//                                    with the pack's train frames
//   "art/anim_frame_data.json.gz"    anchors and sizes of the Hoplin frames and of every other
//                                    frame of the town's world textures, with drawing shapes
//                                    that leave out their pictures' clear corners, and the
//                                    buildings' attach points where effects hang
//   "art/frame_animations.json.gz"   the Hoplins' walk, idle and dance animations, front and
//                                    back; the poof, the tasks' construction dust and ready
//                                    sparkle, the fountain's water, the plots' sale sign and
//                                    the station's train arriving, idling and departing
//   "art/uikit_animations.json.gz"   the check-in screen's Hoplin animations, unless another
//                                    writer already made the file
//   "ui_assets(-hd)/Trains_*.png"    the train screen's strip: the tunnel's back wall and
//                                    the hills and rails tiles it repeats
//   "audio/<name>"                   every sound of the content's audio folder

#include "RigSetWriter.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <string>
#include <vector>

namespace content {

RigSet sampleTrainRigSet();
platform::Value sampleTrainGfxInfo();

} // namespace content

namespace ContentLoadSet {

// Writes the files into the pack folder; the names written (relative to it).
platform::Expected<std::vector<std::string>> write(
    const std::filesystem::path& contentDir, const std::filesystem::path& packDir);

} // namespace ContentLoadSet
