/*
 * Runs place searches for a screen and sees to it that a location is known first. Without one, a
 * timer polls the location manager until a fix arrives, the request fails or the wait runs out;
 * the last two fall back to the stored manual location and then to the city picker. The ways to a
 * position meet in didAcquireLocation, which starts the pending search or tells the delegate.
 * Search results come back as notifications from the place manager, observed from the start of a
 * search until it completes or fails.
 */
#include "game/social/places/QVLocalSearchVCHelper.h"

#include "base/core/LGameTimer.h"
#include "base/core/LLogMacro.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/social/places/LLocationManager.h"
#include "game/social/places/QVLocalSearchServices.h"
#include "game/social/places/QVPlaceManager.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

namespace {

// Without a string table the key itself is returned, so the alert still shows some text.
std::string localized(const char* key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : std::string(key);
}

} // namespace

Ref<QVLocalSearchVCHelper> QVLocalSearchVCHelper::initWithVC_delegate(
    platform::Object* parentVC, QVLocalSearchVCDelegate& delegate)
{
    Ref<QVLocalSearchVCHelper> helper = makeRef<QVLocalSearchVCHelper>();
    helper->m_parentVC = parentVC;
    helper->m_delegate = &delegate;
    return helper;
}

QVLocalSearchVCHelper::~QVLocalSearchVCHelper()
{
    stopObservingPlaceNotifications();
    if (m_timerEnabled)
        LGameTimer::sharedTimer()->removeTimerListener(*this);
}

// Cuts the helper off from its screen. With the delegate null, the result and location callbacks
// skip their calls to it.
void QVLocalSearchVCHelper::reset()
{
    stopObservingPlaceNotifications();
    m_delegate = nullptr;
    m_parentVC = nullptr;
}

// ---- Searching --------------------------------------------------------------------------

void QVLocalSearchVCHelper::searchForPlacesWithkeyword(const std::optional<std::string>& keyword)
{
    if (LLocationManager::theLocationManager()->isLocationAcquired()) {
        startSearchForPlacesWithkeyword(keyword);
        return;
    }
    acquireLocation();
    // Tells didAcquireLocation to start a search instead of only reporting the location. Setting
    // it after acquireLocation is early enough, since that call merely starts the wait.
    m_searchWhenLocationAcquired = true;
}

void QVLocalSearchVCHelper::startSearchForPlacesWithkeyword(const std::optional<std::string>& keyword)
{
    // Observers are in place before the lookup starts, so a result posted during the call is not
    // missed. They also let this helper receive the result of a search that is already running,
    // which is why the early return below is enough.
    observePlaceNotifications();
    m_waitingForSearch = true;
    Ref<QVPlaceManager> places = QVPlaceManager::instance();
    // A search already on its way answers this one too.
    if (places->searchState() == QVPlaceManager::Searching)
        return;
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    // Without a loaded tuning definition the radius passed is 0.
    places->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        LLocationManager::theLocationManager()->getCurrentLatLong(), tuning ? tuning->localSearchRadius() : 0, keyword,
        !m_hideLoadingMessage);
}

void QVLocalSearchVCHelper::observePlaceNotifications()
{
    if (m_observingPlaceNotifications)
        return;
    m_observingPlaceNotifications = true;
    // The notification center holds these blocks. Weak references keep a pending search from
    // prolonging the helper's life, and a result that arrives after its end is dropped.
    Weak<QVLocalSearchVCHelper> self(this);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Naming the sender limits the observers to notifications posted by the place manager.
    Ref<platform::Object> sender = QVPlaceManager::instance();
    m_observers.push_back(center.addObserverForName_object_usingBlock(
        QVPlaceManager::kSearchComplete, sender.get(), [self](platform::Notification& note) {
            if (Ref<QVLocalSearchVCHelper> helper = self.lock())
                helper->searchCompleted(note.userInfo());
        }));
    m_observers.push_back(center.addObserverForName_object_usingBlock(
        QVPlaceManager::kSearchError, sender.get(), [self](platform::Notification& note) {
            if (Ref<QVLocalSearchVCHelper> helper = self.lock())
                helper->searchFailed(note.userInfo());
        }));
}

void QVLocalSearchVCHelper::stopObservingPlaceNotifications()
{
    for (const Ref<platform::Object>& observer : m_observers)
        platform::NotificationCenter::defaultCenter().removeObserver(*observer);
    m_observers.clear();
    // Clearing the flag together with the list lets the next search register again; left set,
    // observePlaceNotifications would return early and the result would go unheard.
    m_observingPlaceNotifications = false;
}

void QVLocalSearchVCHelper::searchCompleted(const platform::Value& userInfo)
{
    // Keeps the helper alive to the end of the call, as the delegate may let go of it inside the
    // callback.
    Ref<QVLocalSearchVCHelper> protect(this);
    m_waitingForSearch = false;
    std::vector<Ref<QVPlace>> places;
    for (const platform::Value& item : userInfo[QVPlaceManager::kPlacesKey].arrayItems()) {
        // Items that are not places are skipped. An empty list still reaches the delegate, as a
        // search that found nothing.
        if (Ref<QVPlace> place = item.objectAs<QVPlace>())
            places.push_back(place);
    }
    // The observers are removed before the delegate is called, so a search it starts from the
    // callback registers new ones that stay in place.
    stopObservingPlaceNotifications();
    if (m_delegate)
        m_delegate->localSearchFoundPlaces(places);
}

void QVLocalSearchVCHelper::searchFailed(const platform::Value& userInfo)
{
    Ref<QVLocalSearchVCHelper> protect(this);
    QVAlertPresenterServices::Alert alert;
    alert.title = localized("global.localSearchFailedTitle");
    alert.message = localized("global.localSearchFailedMessage");
    alert.cancelButtonTitle = "OK";
    // The alert has a single button and its answer is ignored; the delegate learns of the failure
    // separately, below.
    platform::Services::get<QVAlertPresenterServices>()->showAlert(alert, [](int) {});
    stopObservingPlaceNotifications();
    if (m_delegate)
        m_delegate->localSearchError(QVPlaceManager::errorOf(userInfo));
    m_waitingForSearch = false;
}

// ---- Waiting for a location -------------------------------------------------------------

void QVLocalSearchVCHelper::acquireLocation()
{
    // The caller must have checked that no location is known, as searchForPlacesWithkeyword does.
    QV_ASSERT(!LLocationManager::theLocationManager()->isLocationAcquired(), "Location already acquired");
    // A second call during a wait keeps the one timer registration, but the start time below is
    // set anew, so the full wait begins again.
    if (!m_timerEnabled) {
        m_timerEnabled = true;
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, kWaitTickSeconds);
    }
    m_locationAcquireStart = platform::Clock::shared().wallTime();
}

void QVLocalSearchVCHelper::removeTimer()
{
    if (!m_timerEnabled)
        return;
    m_timerEnabled = false;
    LGameTimer::sharedTimer()->removeTimerListener(*this);
}

void QVLocalSearchVCHelper::timerFired(float)
{
    // Ignores a tick that arrives after the timer was removed.
    if (!m_timerEnabled)
        return;
    Ref<QVLocalSearchVCHelper> protect(this);
    int32_t state = LLocationManager::theLocationManager()->connectionState();
    // A failed request goes to the manual location at once, without using up the waiting time.
    if (state == LLocationManager::ConnectionFailed) {
        removeTimer();
        platform::Services::get<QVLocalSearchServices>()->hideActivityIndicator();
        useManualLocation();
        return;
    }
    if (state == LLocationManager::ConnectionReceived) {
        removeTimer();
        didAcquireLocation();
        return;
    }
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    double waited = platform::Clock::shared().wallTime() - m_locationAcquireStart;
    // Reached only while the request is idle or still acquiring. Without a tuning definition the
    // limit is 0, so the first such tick already gives up.
    if (waited >= double(tuning ? tuning->maxLocationWaitTime() : 0)) {
        LLOG_INFO(LogGroup::Places, "RQLocalSearchVCHelper: Gave up waiting for location after %g seconds", waited);
        removeTimer();
        useManualLocation();
    }
}

void QVLocalSearchVCHelper::useManualLocation()
{
    Ref<QVLocalSearchServices> services = platform::Services::get<QVLocalSearchServices>();
    // A location picked earlier is used without asking the player again. Only when none is stored
    // does the picker open, and its answer comes back through locationSelected.
    if (std::optional<QVLocationCoordinate2D> manual = services->lastManualLocation()) {
        LLocationManager::theLocationManager()->setManualLatLong(*manual);
        didAcquireLocation();
        return;
    }
    services->showCityPicker(m_parentVC, *this);
}

void QVLocalSearchVCHelper::locationSelected(QVLocationCoordinate2D coordinate)
{
    Ref<QVLocalSearchVCHelper> protect(this);
    // The manager gets the coordinate before didAcquireLocation runs, because a search started
    // there reads the current position from it. The services store it as well, so that
    // useManualLocation can find it the next time.
    LLocationManager::theLocationManager()->setManualLatLong(coordinate);
    platform::Services::get<QVLocalSearchServices>()->setManualLocation(coordinate);
    didAcquireLocation();
}

// Common end of a received fix, a stored manual location and a picked city. A pending search takes
// precedence; the delegate's locationAcquired is called only when none was asked for.
void QVLocalSearchVCHelper::didAcquireLocation()
{
    if (m_searchWhenLocationAcquired) {
        startSearchForPlacesWithkeyword(std::nullopt);
        return;
    }
    if (m_delegate)
        m_delegate->locationAcquired();
}
