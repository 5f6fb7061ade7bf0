#include "platform/ui/MoviePlayerController.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

MoviePlayerController::MoviePlayerController(std::string contentURL)
    : m_contentURL(std::move(contentURL))
    , m_view(makeRef<View>())
{
    m_view->setBackgroundColor(Color { 0, 0, 0, 1 });
}

MoviePlayerController::~MoviePlayerController() = default;

void MoviePlayerController::prepareToPlay()
{
    if (m_preloaded)
        return;
    m_preloaded = true;
    NotificationCenter::defaultCenter().postNotificationName_object(
        MoviePlayerContentPreloadDidFinishNotification, Ref<Object>(*this));
}

void MoviePlayerController::setState(MoviePlaybackState state)
{
    if (m_state == state)
        return;
    m_state = state;
    NotificationCenter::defaultCenter().postNotificationName_object(
        MoviePlayerPlaybackStateDidChangeNotification, Ref<Object>(*this));
}

void MoviePlayerController::play()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_state == MoviePlaybackState::Playing)
        return;
    Ref<MoviePlayerController> protect { *this };
    prepareToPlay();
    setState(MoviePlaybackState::Playing);
    // Nothing to play: it ends at once, but never inside the caller's own call. The
    // pending end holds the player, as a playing movie holds its player.
    uint64_t generation = ++m_playGeneration;
    RunLoop::main().perform([protect, generation] {
        if (protect->m_playGeneration == generation && protect->m_state == MoviePlaybackState::Playing)
            protect->finish(MovieFinishReason::PlaybackEnded);
    });
}

void MoviePlayerController::pause()
{
    if (m_state == MoviePlaybackState::Playing) {
        ++m_playGeneration;
        setState(MoviePlaybackState::Paused);
    }
}

void MoviePlayerController::stop()
{
    if (m_state == MoviePlaybackState::Stopped)
        return;
    ++m_playGeneration;
    finish(MovieFinishReason::UserExited);
}

void MoviePlayerController::finish(MovieFinishReason reason)
{
    Ref<MoviePlayerController> protect { *this };
    setState(MoviePlaybackState::Stopped);
    NotificationCenter::defaultCenter().postNotificationName_object_userInfo(MoviePlayerPlaybackDidFinishNotification,
        protect, Value::dictionary({ { MoviePlayerPlaybackDidFinishReasonUserInfoKey, int64_t(reason) } }));
}

} // namespace platform
