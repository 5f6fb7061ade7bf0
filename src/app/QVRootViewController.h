#pragma once

// The root of the game's window: the one navigation stack (its root the loading screen,
// the town pushed on it) and the intro movie played before loading starts. Made at
// launch, it lives as long as the process; a data reset keeps it.

#include "app/QVLoadingViewController.h"
#include "platform/ui/MoviePlayerController.h"
#include "view/uilib/LStackViewController.h"

class QVNavStackViewController;

// Told when the navigation stack changes; not held.
class QVNavStackViewControllerDelegate {
public:
    virtual ~QVNavStackViewControllerDelegate() = default;
};

// The game's navigation stack, made without a layout, in landscape, black.
class QVNavStackViewController final : public LStackViewController {
public:
    QVNavStackViewController();
    void loadView() override;
    void resetProperties() override;
    QVNavStackViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVNavStackViewControllerDelegate* delegate) { m_delegate = delegate; }

private:
    QVNavStackViewControllerDelegate* m_delegate = nullptr;
};

class QVRootViewController final : public LViewController {
public:
    static constexpr const char* kIntroMovieResource = "movies/Intro_Movie.mov";

    explicit QVRootViewController(QVLoadingViewController& loadingVC);
    ~QVRootViewController() override;

    const Ref<QVLoadingViewController>& loadingVC() const { return m_loadingVC; }
    const Ref<QVNavStackViewController>& navStackController() const { return m_navStackController; }

    void loadView() override;
    void viewDidLoad() override;

    // The intro movie, then loading.
    void advanceToApplication();
    void skipMovieClicked();
    void movieDidFinish();
    void stopMovieAndAdvance();
    const Ref<platform::MoviePlayerController>& moviePlayer() const { return m_moviePlayer; }

    // The tweet sheet is not offered on this platform: nothing is shown.
    void displayTwitterUIWithText_image_reason(
        const std::string& text, const Ref<platform::Image>& image, const std::string& reason);
    void dismissTwitterUI() { }

private:
    Ref<QVLoadingViewController> m_loadingVC;
    Ref<QVNavStackViewController> m_navStackController;
    Ref<platform::MoviePlayerController> m_moviePlayer;
    Ref<platform::Button> m_skipButton;
};
