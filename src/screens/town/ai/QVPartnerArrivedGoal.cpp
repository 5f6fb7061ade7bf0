/*
 * Tells a waiting goal that the partner has come, as a step that lasts a single update.
 * updateGoal() raises the flag on the QVWaitForPartnerGoal given to the constructor and completes.
 * The waiting goal is not ended from here: it reads the flag in its own updateGoal() and completes
 * itself then.
 */
#include "screens/town/ai/QVPartnerArrivedGoal.h"

#include "base/core/LLogMacro.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVQuillvaleActivityCenter.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/ai/QVWaitForPartnerGoal.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

QVPartnerArrivedGoal::QVPartnerArrivedGoal(const Ref<QVWaitForPartnerGoal>& waitingGoal)
    : m_waitingGoal(waitingGoal)
{
}

void QVPartnerArrivedGoal::updateGoal(float seconds)
{
    QVAIGoal::updateGoal(seconds);
    // Without a waiting goal there is nobody to tell, but the step still completes and so cannot
    // hold up its sequence.
    if (m_waitingGoal)
        m_waitingGoal->setPartnerArrived(true);
    // Set after the base update, so that Completed is the state this update ends with.
    setState(QVAIGoalState::Completed);
}
