/*
 * Ties location tracking and place search to the application's life cycle and screens. Services
 * are registered first; tracking then starts with the load, stops in the background and resumes on
 * return if the player's setting allows it. A private adapter answers the place search from the
 * user defaults and the application delegate.
 */
#include "app/QVAppLocationServices.h"

#include "app/QVAppDelegate.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/places/LLocationManager.h"
#include "game/social/places/QVLocalSearchServices.h"
#include "game/social/places/QVPlaceManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "screens/panels/checkin/QVCheckinScreens.h"

namespace {

class AppLocalSearchServices final : public QVLocalSearchServices {
public:
    explicit AppLocalSearchServices(QVAppDelegate& delegate)
        : m_delegate(&delegate)
    {
    }
    std::optional<QVLocationCoordinate2D> lastManualLocation() override
    {
        // An empty result is needed for "no city picked", since the coordinates 0, 0 are a real
        // place.
        if (!QVUserDefaults::haveLastManualLocation())
            return std::nullopt;
        auto [latitude, longitude] = QVUserDefaults::lastManualLocation();
        return QVLocationCoordinate2D { latitude, longitude };
    }
    void setManualLocation(QVLocationCoordinate2D coordinate) override
    {
        QVUserDefaults::setManualLocation(coordinate.latitude, coordinate.longitude);
    }
    void showCityPicker(platform::Object* parentVC, QVCityPickerVCDelegate& delegate) override
    {
        QVCheckinScreens::showCityPicker(parentVC, delegate);
    }
    void hideActivityIndicator() override
    {
        if (Ref<QVAppDelegate> delegate = m_delegate.lock())
            delegate->hideActivityIndicator();
    }

private:
    // Weak, because the service registry holds this adapter and must not keep the delegate alive
    // through it.
    Weak<QVAppDelegate> m_delegate;
};

} // namespace

void QVAppLocationServices::registerServices(QVAppDelegate& delegate)
{
    LLocationManager::registerServices();
    platform::Services::set<QVLocalSearchServices>(makeRef<AppLocalSearchServices>(delegate));
}

void QVAppLocationServices::initLocationManagers()
{
    LLocationManager::theLocationManager()->startActiveTracking();
    QVPlaceManager::instance()->initBackgroundPlacesSearchForCurrentLocation();
}

void QVAppLocationServices::applicationDidEnterBackground()
{
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    location->stopActiveTracking();
    location->applicationDidEnterBackground();
}

void QVAppLocationServices::applicationWillEnterForeground()
{
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    // The manager is told of the return before tracking starts, so an outdated fix can be dropped
    // first. The setting is read afresh, as it may have changed meanwhile.
    location->applicationWillEnterForeground();
    if (QVUserDefaults::locationServicesEnabled())
        location->startActiveTracking();
}
