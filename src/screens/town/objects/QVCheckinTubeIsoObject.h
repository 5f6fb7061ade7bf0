#pragma once

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/objects/QVIsoObject.h"
#include "screens/town/objects/QVLandmarkIsoObject.h"

#include <vector>

class QVBuildingModel;

// The check-in portal: a landmark drawn, with everything attached to it, under drawing
// tag 2 (the tube's own pass).
class QVCheckinTubeIsoObject : public QVLandmarkIsoObject {
public:
    static constexpr uint32_t kDrawingTag = 2;
    // Whether the building is the town's check-in portal.
    static bool isCheckinTube(const QVBuildingModel& model);

    void initWithBuilding(const Ref<QVBuildingModel>& model) override;
    Ref<LGObjectAttachment> attachAnimation_withAttachPoint_node(
        const std::string& key, const Ref<LGAttachPoint>& attachPoint, CCNode* node) override;
};
