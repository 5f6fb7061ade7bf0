#pragma once

// A screen that plays a movie from a URL with the platform's movie player, a spinner
// and status text showing until playback starts, and that measures the time watched
// when it is dismissed (by its done button or the end of the movie). On systems before
// 4 the player plays in its own full-screen presentation and the screen is never shown.
// Its layout "LMovieView" holds the movie window, the navigation bar with the done
// button (wired to doneClicked), the spinner and the status label.

#include "platform/foundation/Notification.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/NavigationBar.h"
#include "view/uilib/LViewController.h"
#include "view/uilib/QVFontLabel.h"

#include <optional>

class LMovieViewController : public LViewController {
    QV_DECLARE_CLASS(LMovieViewController)
public:
    LMovieViewController();
    explicit LMovieViewController(const std::string& homeUrlString);
    ~LMovieViewController() override;
    static Ref<LMovieViewController> initWithHomeUrlString(const std::string& homeUrlString)
    {
        return makeRef<LMovieViewController>(homeUrlString);
    }

    void showInViewController(platform::ViewController& presenting);
    void viewDidLoad() override;
    void doneClicked();
    void dismissMovie();
    void moviePlayerPreloadFinished(platform::Notification& notification);
    void moviePlayerPlaybackChangedState(platform::Notification& notification);
    void moviePlayerPlaybackFinished(platform::Notification& notification);
    bool shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation) const override { return true; }

    // Seconds from the end of preloading to the dismissal; 0 when preloading never finished.
    double playbackTime() const { return m_playbackTime; }
    bool useMovieView() const { return m_useMovieView; }
    bool movieLoaded() const { return m_movieLoaded; }
    platform::MoviePlayerController* moviePlayer() const { return m_moviePlayer.get(); }

    Ref<platform::ActivityIndicatorView> activityIndicator() const { return m_activityIndicator; }
    void setActivityIndicator(Ref<platform::ActivityIndicatorView> view) { m_activityIndicator = std::move(view); }
    Ref<platform::NavigationBar> navigationBar() const { return m_navigationBar; }
    void setNavigationBar(Ref<platform::NavigationBar> bar) { m_navigationBar = std::move(bar); }
    Ref<platform::View> movieWindow() const { return m_movieWindow; }
    void setMovieWindow(Ref<platform::View> view) { m_movieWindow = std::move(view); }
    Ref<QVFontLabel> statusLabel() const { return m_statusLabel; }
    void setStatusLabel(Ref<QVFontLabel> label) { m_statusLabel = std::move(label); }
    // The bar's done button, which the layout wires to doneClicked.
    Ref<platform::Button> doneButton() const { return m_doneButton; }
    void setDoneButton(Ref<platform::Button> button) { m_doneButton = std::move(button); }

    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;

private:
    void releaseOutlets();
    void setStatus(const std::string& text);

    Ref<platform::MoviePlayerController> m_moviePlayer;
    Ref<platform::ActivityIndicatorView> m_activityIndicator;
    Ref<platform::NavigationBar> m_navigationBar;
    Ref<platform::View> m_movieWindow;
    Ref<QVFontLabel> m_statusLabel;
    Ref<platform::Button> m_doneButton;
    bool m_useMovieView = false;
    bool m_movieLoaded = false;
    bool m_dismissing = false;
    bool m_dismissed = false;
    std::optional<double> m_playbackStart;
    double m_playbackTime = 0;
};
