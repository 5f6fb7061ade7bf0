/*
 * Declares the expansion plot's building object, which replaces the shared set-up, refresh and
 * skin attachments with its own and also reacts to level-ups.
 */
#pragma once

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVIsoObject.h"

#include <vector>

class QVBuildingModel;
class QVSkinDef;
class QVTownExpansion;

class QVExpansionBuildingIsoObject : public QVBuildingIsoObject {
public:
    ~QVExpansionBuildingIsoObject() override;
    void initWithBuilding(const Ref<QVBuildingModel>& model) override;
    void finalizeInit() override { QVBuildingIsoObject::finalizeInit(); }
    void updateVisuals() override;
    void attachAnimationsForSkin(const Ref<QVSkinDef>& skin) override;
    QVTownExpansion* expansion() const;
    bool isValidAIGoal() const { return false; }
    void playerLevelUp(platform::Notification& note);
    void addNamePlate() { }

private:
    /* Set once the level-up observer is registered, so that the destructor knows to remove it. */
    bool m_observing = false;
};
