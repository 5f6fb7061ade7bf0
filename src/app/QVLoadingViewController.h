#pragma once

// The first screen of the game and the root of the navigation stack for the whole
// process: the loading image, the logo, a status line and a progress bar while a
// QVAppLoader runs the load steps; the town screen is pushed when loading ends.
//
// It is also the session's fault handler: the request API hands it every server fault
// and every connection failure (QVLoadingScreenConnectionServices), and it ignores the
// fault, starts a silent new session, or resets the game's data and reloads behind an
// alert (QVSessionFaultRules decides which). While such an alert waits every further
// error is ignored, so a burst of failures shows one alert.

#include "app/QVAppLoader.h"
#include "base/network/QVLoadingScreenConnectionServices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/LViewController.h"
#include "view/uilib/QVFontLabel.h"

#include <optional>
#include <string>

class QVLoadingViewController : public LViewController, public QVAppLoaderDelegate {
    QV_DECLARE_CLASS(QVLoadingViewController)
public:
    static constexpr const char* kLayoutName = "QVLoading";

    QVLoadingViewController();
    ~QVLoadingViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Loading
    void loadApplication();
    bool isApplicationLoaded() const;
    void login();
    void resetLoadingVC();
    void cancelLoad() { resetLoadingVC(); }
    void popToLoadingVC();
    void progressToGame();
    void updateProgressFrame(float progress);
    void updateStatusLabel(const std::string& text);
    const Ref<QVAppLoader>& appLoader() const { return m_appLoader; }
    bool disableLoad() const { return m_disableLoad; }
    void setDisableLoad(bool disable) { m_disableLoad = disable; }
    bool isReloading() const { return m_reloading; }

    // The loader's calls; each acts only for the current loader.
    void appLoaderDidChangeState(QVAppLoader& loader) override;
    void appLoaderDidFinish(QVAppLoader& loader) override;
    void appLoaderDidEncounterError_error(QVAppLoader& loader, const platform::Error& error) override;

    // Errors
    void dismissErrorAlertView();
    const Ref<platform::AlertView>& errorAlertView() const { return m_errorAlertView; }
    void handleErrorWithAutoLogon_reloadApplication_errorMsg_alertViewDelegate(
        bool autoLogon, bool reloadApplication, std::optional<std::string> message, platform::Object* alertDelegate);
    // {"fault": LNetworkFault, "request": LNetworkRequest}
    void encounteredNetworkFault(const platform::Value& faultAndRequest);
    void encounteredNetworkError(const platform::Error& error);

    // The loading image shown at the next start, refreshed after each load.
    bool shouldReloadLoadingDefaults() const;
    void setupLoadingInfoDefaults();
    platform::Value loadingImages() const;
    void updateLoadingImageDefaults();
    static std::string loadingScreenImagePath();

    // The screen's parts (layout outlets)
    Ref<platform::ImageView> backgroundImageView() const { return m_backgroundImageView; }
    void setBackgroundImageView(Ref<platform::ImageView> view) { m_backgroundImageView = std::move(view); }
    Ref<platform::ImageView> logoImageView() const { return m_logoImageView; }
    void setLogoImageView(Ref<platform::ImageView> view) { m_logoImageView = std::move(view); }
    Ref<QVFontLabel> loadingStatusLabel() const { return m_loadingStatusLabel; }
    void setLoadingStatusLabel(Ref<QVFontLabel> label) { m_loadingStatusLabel = std::move(label); }
    Ref<LProgressFrame> progressFrame() const { return m_progressFrame; }
    void setProgressFrame(Ref<LProgressFrame> frame) { m_progressFrame = std::move(frame); }

private:
    void dropLoader();
    LStackViewController* navigationStack() const;
    bool isTopOfStack() const;

    Ref<QVAppLoader> m_appLoader;
    bool m_disableLoad = false;
    bool m_reloading = false;
    Ref<platform::AlertView> m_errorAlertView;
    Ref<platform::ImageView> m_backgroundImageView;
    Ref<platform::ImageView> m_logoImageView;
    Ref<QVFontLabel> m_loadingStatusLabel;
    Ref<LProgressFrame> m_progressFrame;
};

// The loading screen as the request API's fault handler.
class QVLoadingScreenFaultHandler final : public QVLoadingScreenConnectionServices {
public:
    explicit QVLoadingScreenFaultHandler(QVLoadingViewController& screen);
    void encounteredNetworkFault(const platform::Value& faultAndRequest) override;
    void encounteredNetworkError(const platform::Error& error) override;

private:
    Weak<QVLoadingViewController> m_screen;
};

// What the player's tap on an error alert does: log in anew from the loading screen.
class QVErrorHandlerLoginDelegate final : public platform::Object, public platform::AlertViewDelegate {
public:
    static QVErrorHandlerLoginDelegate* sharedDelegate();
    void alertView_clickedButtonAtIndex(platform::AlertView& alert, int32_t index) override;
};

// The upgrade alert's tap: the URL of the fault that showed the alert is opened; the game
// does not reload.
class QVErrorHandlerUpgradeDelegate final : public platform::Object, public platform::AlertViewDelegate {
public:
    static QVErrorHandlerUpgradeDelegate* sharedDelegate();
    void setUpgradeURL(std::optional<std::string> url) { m_upgradeURL = std::move(url); }
    void alertView_clickedButtonAtIndex(platform::AlertView& alert, int32_t index) override;

private:
    std::optional<std::string> m_upgradeURL;
};
