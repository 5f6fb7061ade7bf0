#include "platform/ui/MoviePlayerController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"

#include <cmath>

namespace platform {

MoviePlayerController::MoviePlayerController(std::string contentURL)
    : m_contentURL(std::move(contentURL))
    , m_view(makeRef<View>())
{
    m_view->setBackgroundColor(Color { 0, 0, 0, 1 });
    readMovieFile();
}

MoviePlayerController::~MoviePlayerController() = default;

namespace {

// Movie files are a few bytes of JSON.
constexpr size_t kMaxMovieFileBytes = 64 * 1024;

// The movie file a URL names: "file://" and plain paths as they stand, else a name in the bundle.
std::string movieFilePath(const std::string& url)
{
    if (!url.ends_with(".json"))
        return {};
    std::string path = url.starts_with("file://") ? url.substr(7) : url;
    if (path.starts_with("/"))
        return path;
    return Bundle::pathForResource_ofType(path, "");
}

} // namespace

void MoviePlayerController::readMovieFile()
{
    std::string path = movieFilePath(m_contentURL);
    if (path.empty())
        return;
    Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxMovieFileBytes);
    Expected<Value> movie = bytes
        ? parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
        : Expected<Value>(bytes.error());
    double duration = movie && movie->isDictionary() ? (*movie)["duration"].doubleValue() : 0;
    if (!std::isfinite(duration) || duration <= 0) {
        log(LogLevel::Error, LogGroup::Movie, m_contentURL + ": not a movie file with a duration; it plays nothing");
        return;
    }
    m_duration = duration;
    if (movie->contains("still")) {
        if (Ref<Image> still = Images::imageNamed((*movie)["still"].stringValue())) {
            auto stillView = makeRef<ImageView>(still);
            stillView->setContentMode(ViewContentMode::ScaleAspectFit);
            stillView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
            m_view->addSubview(*stillView);
            m_view->setAutoresizesSubviews(true);
        }
    }
}

double MoviePlayerController::currentPlaybackTime() const
{
    if (m_duration <= 0)
        return 0;
    double run = m_state == MoviePlaybackState::Playing ? Clock::shared().now() - m_runStartedAt : 0;
    return std::min(m_duration, m_played + run);
}

void MoviePlayerController::finishPreloading()
{
    if (m_preloaded)
        return;
    m_preloaded = true;
    m_preloading = false;
    Ref<MoviePlayerController> protect { *this };
    NotificationCenter::defaultCenter().postNotificationName_object(
        MoviePlayerContentPreloadDidFinishNotification, Ref<Object>(*this));
    if (m_shouldAutoplay && m_state != MoviePlaybackState::Playing)
        play();
}

void MoviePlayerController::prepareToPlay()
{
    if (m_preloaded || m_preloading)
        return;
    if (m_duration <= 0) {
        finishPreloading();
        return;
    }
    // A movie file loads on the next pass, as a real one loads while the caller goes on.
    m_preloading = true;
    Weak<MoviePlayerController> weakSelf(*this);
    RunLoop::main().perform([weakSelf] {
        if (Ref<MoviePlayerController> self = weakSelf.lock())
            self->finishPreloading();
    });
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
    if (!m_preloaded) {
        // Playing preloads first, at once.
        bool autoplay = m_shouldAutoplay;
        m_shouldAutoplay = false;
        finishPreloading();
        m_shouldAutoplay = autoplay;
    }
    uint64_t generation = ++m_playGeneration;
    m_runStartedAt = Clock::shared().now();
    setState(MoviePlaybackState::Playing);
    if (m_duration > 0) {
        // The end comes after what is left of the movie; it holds the player meanwhile.
        RunLoop::main().scheduleOnce(std::max(0.0, m_duration - m_played), [protect, generation] {
            if (protect->m_playGeneration == generation && protect->m_state == MoviePlaybackState::Playing)
                protect->finish(MovieFinishReason::PlaybackEnded);
        });
        return;
    }
    // Nothing to play: it ends at once, but never inside the caller's own call. The
    // pending end holds the player, as a playing movie holds its player.
    RunLoop::main().perform([protect, generation] {
        if (protect->m_playGeneration == generation && protect->m_state == MoviePlaybackState::Playing)
            protect->finish(MovieFinishReason::PlaybackEnded);
    });
}

void MoviePlayerController::pause()
{
    if (m_state == MoviePlaybackState::Playing) {
        ++m_playGeneration;
        m_played = currentPlaybackTime();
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
    m_played = reason == MovieFinishReason::PlaybackEnded ? 0 : currentPlaybackTime();
    setState(MoviePlaybackState::Stopped);
    NotificationCenter::defaultCenter().postNotificationName_object_userInfo(MoviePlayerPlaybackDidFinishNotification,
        protect, Value::dictionary({ { MoviePlayerPlaybackDidFinishReasonUserInfoKey, int64_t(reason) } }));
}

} // namespace platform
