// The data reset before a new login: every screen, model, cache and service of the
// game is dropped, so that the next load starts as the first did. The window, the root
// controller and the loading screen stay; so does the device (its event queue and record),
// which belongs to the process, not to the game, and so do what the launch set up: the
// resource cache with the bundle's manifest, the image cache's cost limit (its images go),
// the analytics client with the events waiting in it, and the keychain's error delegate.
//
// What a game holds once (definitions, caches, the store, the save game, the shared
// connection...) sits in a `platform::SharedSlot` of the game's scope, declared where the
// state lives, and `SharedSlots::resetAll()` below empties them all. Only what must happen
// in order, or stop work in flight, is named here.
#include "app/QVAppDelegate.h"

#include "app/QVLoadingViewController.h"
#include "app/QVShellServices.h"
#include "app/QVTownScreenServices.h"
#include "base/network/LMessageCenter.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LImageCache.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/DeviceQueue.h"
#include "screens/panels/tutorial/QVTutorialOverlayServices.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCDirector.h"
#include "view/world/director/LGDirector.h"

void QVAppDelegate::resetApplicationData()
{
    Ref<QVAppDelegate> protect { *this };
    // The town screen takes its views, timers and listeners down while what it reads is
    // still there.
    platform::Services::get<QVTownScreenServices>()->dispose();
    if (m_loadingVC) {
        m_loadingVC->resetLoadingVC();
        m_loadingVC->popToLoadingVC();
    }
    // The save game stops writing itself before the models it writes go.
    if (Ref<QVSaveGame> game = QVSaveGame::localSaveGame())
        game->enableAutoPersist(false);
    // Work in flight stops: the pending login and its requests are cancelled, and the
    // message center leaves the game timer. Dropping them alone would leave both running.
    QVUserConnection::instance()->reset();
    LMessageCenter::defaultCenter()->reset();
    // The tutorial overlay takes its views off the window.
    platform::Services::get<QVTutorialOverlayServices>()->reset();
    // The running actions let their nodes go while the director still stands, and then the
    // director ends the scene.
    CCActionManager::sharedManager()->removeAllActions();
    if (CCDirector* director = CCDirector::currentDirector())
        director->end();
    CCDirector::setSharedDirector(nullptr);
    // The image cache belongs to the process (its cost limit is set at launch); only its
    // images are the game's.
    LImageCache::sharedCache().removeAllObjects();

    // Nothing of the game may outlive the reset: every registration and every shared
    // slot of the game goes, then what the process keeps is put back (the device sits in
    // the registry of seams, which the reset empties).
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
