#pragma once

// The place search of one screen (the check-in screen, the pet book): gets a location
// first when there is none (waiting up to the tuning's give-up time, then falling back
// to the last city picked by hand or the city picker), then searches around it through
// the place service and tells the screen what was found.
//
//   m_search = QVLocalSearchVCHelper::initWithVC_delegate(this, *this);
//   m_search->searchForPlacesWithkeyword(std::nullopt);   // later: localSearchFoundPlaces
//
// The screen and its delegate are not owned: the screen calls reset() before it goes.

#include "base/core/LGameTimerListener.h"
#include "base/core/QVGameUtilities.h"
#include "game/social/places/QVPlace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <optional>
#include <string>
#include <vector>

class QVLocalSearchVCDelegate {
public:
    virtual void locationAcquired() = 0;
    virtual void localSearchFoundPlaces(const std::vector<Ref<QVPlace>>& places) = 0;
    virtual void localSearchError(const std::optional<platform::Error>& /*error*/) { }

protected:
    ~QVLocalSearchVCDelegate() = default;
};

class QVCityPickerVCDelegate {
public:
    virtual void locationSelected(QVLocationCoordinate2D coordinate) = 0;

protected:
    ~QVCityPickerVCDelegate() = default;
};

class QVLocalSearchVCHelper : public platform::Object, public LGameTimerListener, public QVCityPickerVCDelegate {
public:
    static constexpr double kWaitTickSeconds = 1.0;

    static Ref<QVLocalSearchVCHelper> initWithVC_delegate(
        platform::Object* parentVC, QVLocalSearchVCDelegate& delegate);
    ~QVLocalSearchVCHelper() override;

    // Searches at once when a location is there; else gets one first and then searches
    // without a keyword.
    void searchForPlacesWithkeyword(const std::optional<std::string>& keyword);
    void startSearchForPlacesWithkeyword(const std::optional<std::string>& keyword);
    // Waits for a location (a programming error when one is there already).
    void acquireLocation();
    // The city picker's choice.
    void locationSelected(QVLocationCoordinate2D coordinate) override;
    // Stops listening to the place service and forgets the screen and its delegate.
    void reset();

    bool timerEnabled() const { return m_timerEnabled; }
    bool searchWhenLocationAcquired() const { return m_searchWhenLocationAcquired; }
    bool waitingForSearch() const { return m_waitingForSearch; }
    bool hideLoadingMessage() const { return m_hideLoadingMessage; }
    void setHideLoadingMessage(bool hide) { m_hideLoadingMessage = hide; }

    void timerFired(float elapsedSeconds) override;

private:
    void removeTimer();
    void useManualLocation();
    void didAcquireLocation();
    void observePlaceNotifications();
    void stopObservingPlaceNotifications();
    void searchCompleted(const platform::Value& userInfo);
    void searchFailed(const platform::Value& userInfo);

    QVLocalSearchVCDelegate* m_delegate = nullptr;
    platform::Object* m_parentVC = nullptr;
    bool m_timerEnabled = false;
    double m_locationAcquireStart = 0;
    bool m_searchWhenLocationAcquired = false;
    bool m_waitingForSearch = false;
    bool m_hideLoadingMessage = false;
    bool m_observingPlaceNotifications = false;
    std::vector<Ref<platform::Object>> m_observers;
};
