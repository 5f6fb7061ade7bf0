// The data reset before a new login: every screen, model, cache and service of the
// game is dropped, so that the next load starts as the first did. The window, the root
// controller and the loading screen stay; so does the device (its event queue and record),
// which belongs to the process, not to the game.
#include "app/QVAppDelegate.h"

#include "app/QVLoadingViewController.h"
#include "app/QVShellServices.h"
#include "app/QVTownScreenServices.h"
#include "base/network/LMessageCenter.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LImageCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDropWeightSystem.h"
#include "game/model/definitions/QVPetAccessoryDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTrainDef.h"
#include "game/model/definitions/QVUniqueGameDefQuery.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/DeviceQueue.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialOverlayServices.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/labels/CCLabelBMFont.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/uilib/QVFontLabel.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/director/LGDirector.h"
#include "view/world/nodes/LGFrameData.h"

void QVAppDelegate::resetApplicationData()
{
    Ref<QVAppDelegate> protect { *this };
    platform::Services::get<QVTownScreenServices>()->dispose();
    if (m_loadingVC) {
        m_loadingVC->resetLoadingVC();
        m_loadingVC->popToLoadingVC();
    }
    QVUIConstants::resetCurrencyIcons();
    QVDropWeightSystem::reset();
    LGameDefinition::clearDefinitions();
    QVStoreBadgeDef::resetSpecialBadgeCache();
    QVDecorationBaseDef::resetDecorationGroupCache();
    QVTrainDef::reset();
    QVPetDef::resetPetDef();
    QVUniqueGameDefQuery::reset();
    if (Ref<QVSaveGame> game = QVSaveGame::localSaveGame())
        game->enableAutoPersist(false);
    QVPetAccessoryDef::reset();
    LImageCache::sharedCache().removeAllObjects();
    QVSaveGame::setLocalSaveGame(nullptr);
    QVUserConnection::instance()->reset();
    LStore::purgeSharedStore();
    LMessageCenter::defaultCenter()->reset();
    platform::Services::get<QVTutorialOverlayServices>()->reset();
    QVTutorial::resetTutorial();
    LGFrameDataCache::sharedCache()->purgeData();
    LGAnimationCache::sharedCache()->purgeData();
    CCActionManager::sharedManager()->removeAllActions();
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    CCLabelBMFont::purgeCachedData();
    if (CCDirector* director = CCDirector::currentDirector())
        director->end();
    CCDirector::setSharedDirector(nullptr);

    // Nothing of the game may outlive the reset: every registration and every shared
    // slot goes, then what the process keeps is put back.
    Ref<platform::DeviceQueue> device = platform::DeviceQueue::shared();
    platform::Services::reset();
    platform::SharedSlots::resetAll();
    platform::Services::set<platform::DeviceQueue>(device);
    networkSetup();
    QVShellServices::registerServices(*this);
    LGDirector::lorvexDirector();
    // The random source starts over too, so the reload draws what the first load drew
    // (where the town's folk stand, say) and a seeded run repeats exactly.
    platform::Random::seed(platform::Random::currentSeed());
}
