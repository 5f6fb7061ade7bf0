#include "platform/ui/MoviePlayerController.h"

#include "platform/audio/AudioDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/FolderContents.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/MovieDecoder.h"

#include <cmath>

namespace platform {

MoviePlayerController::MoviePlayerController(std::string contentURL)
    : m_contentURL(std::move(contentURL))
    , m_view(makeRef<View>())
{
    m_view->setBackgroundColor(Color { 0, 0, 0, 1 });
    // Needs m_view, because the picture view is put into it here. A file that cannot be used sets
    // m_unreadable, and the player then still goes through its usual notifications.
    readMovieFile();
}

MoviePlayerController::~MoviePlayerController()
{
    if (m_frameTimer)
        m_frameTimer->invalidate();
    // A player released while paused still has its paused track.
    if (m_sound)
        m_sound->stop();
}

namespace {

// Stand-in movie files are a few bytes of JSON.
constexpr size_t kMaxMovieFileBytes = 64 * 1024;
// How often a playing movie looks for its next picture: the display's rate.
constexpr double kFrameInterval = 1.0 / 60;

// The movie file a URL names: "file://" and plain paths as they stand, else a name in the bundle.
std::string movieFilePath(const std::string& url)
{
    if (url.empty())
        return {};
    std::string path = url.starts_with("file://") ? url.substr(7) : url;
    if (path.starts_with("/"))
        return path;
    return Bundle::pathForResource_ofType(path, "");
}

Ref<ImageView> fullView(const Ref<View>& parent)
{
    auto view = makeRef<ImageView>(parent->bounds());
    // m_view is created without a frame, so the picture view has to follow whatever size it is
    // given later.
    view->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    parent->addSubview(*view);
    parent->setAutoresizesSubviews(true);
    return view;
}

ViewContentMode contentModeFor(MovieScalingMode mode)
{
    switch (mode) {
    case MovieScalingMode::None:
        return ViewContentMode::Center;
    case MovieScalingMode::AspectFill:
        return ViewContentMode::ScaleAspectFill;
    case MovieScalingMode::Fill:
        return ViewContentMode::ScaleToFill;
    case MovieScalingMode::AspectFit:
        // Shares the return below with any value outside the enum.
        break;
    }
    return ViewContentMode::ScaleAspectFit;
}

} // namespace

void MoviePlayerController::setScalingMode(MovieScalingMode mode)
{
    m_scalingMode = mode;
    if (m_pictureView)
        m_pictureView->setContentMode(contentModeFor(mode));
}

void MoviePlayerController::readMovieFile()
{
    std::string path = movieFilePath(m_contentURL);
    if (path.empty() || !isRegularFile(path)) {
        log(LogLevel::Error, LogGroup::Movie, m_contentURL + ": no movie file there; it plays nothing");
        m_unreadable = true;
        return;
    }
    if (path.ends_with(".json"))
        readStandIn(path);
    else
        openMovie(path);
}

void MoviePlayerController::openMovie(const std::string& path)
{
    Expected<Ref<MovieDecoder>> decoder = MovieDecoder::open(path);
    if (!decoder) {
        log(LogLevel::Error, LogGroup::Movie, "the movie cannot be played: " + decoder.error().localizedDescription());
        m_unreadable = true;
        return;
    }
    m_moviePath = path;
    m_decoder = *decoder;
    // May be 0 when the file does not give a duration; the movie then ends with its last picture.
    m_duration = m_decoder->duration();
    m_pictureView = fullView(m_view);
    m_pictureView->setContentMode(contentModeFor(m_scalingMode));
}

void MoviePlayerController::readStandIn(const std::string& path)
{
    Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxMovieFileBytes);
    Expected<Value> movie = bytes
        ? parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
        : Expected<Value>(bytes.error());
    // A read error, a parse error and JSON that is not a dictionary all become 0 here, so the one
    // check below refuses them together with negative, infinite and NaN durations.
    double duration = movie && movie->isDictionary() ? (*movie)["duration"].doubleValue() : 0;
    if (!std::isfinite(duration) || duration <= 0) {
        log(LogLevel::Error, LogGroup::Movie, m_contentURL + ": not a movie file with a duration; it plays nothing");
        m_unreadable = true;
        return;
    }
    m_duration = duration;
    // A positive duration proves that movie holds a dictionary. A still that cannot be found is no
    // error: the view stays black for the duration.
    if (movie->contains("still")) {
        if (Ref<Image> still = Images::imageNamed((*movie)["still"].stringValue())) {
            m_pictureView = fullView(m_view);
            m_pictureView->setImage(still);
            m_pictureView->setContentMode(contentModeFor(m_scalingMode));
        }
    }
}

double MoviePlayerController::currentPlaybackTime() const
{
    if (m_duration <= 0 && m_moviePath.empty())
        return 0;
    // m_played covers the finished runs only. With 4 s played before a pause and 7 s since
    // resuming, the sum is 11 s, which a 10 s movie reports as 10.
    double run = m_state == MoviePlaybackState::Playing ? Clock::shared().now() - m_runStartedAt : 0;
    double played = m_played + run;
    return m_duration > 0 ? std::min(m_duration, played) : played;
}

void MoviePlayerController::finishPreloading()
{
    if (m_preloaded)
        return;
    // Set before the notification, so that an observer calling play() does not preload again.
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
    if (m_unreadable) {
        finishPreloading();
        return;
    }
    // A movie file loads on the next pass, as a real one loads while the caller goes on.
    m_preloading = true;
    // Weak, so that a pending preload does not keep a released player alive. If play() preloads
    // first, the queued call finds m_preloaded set and does nothing.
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
    // Changed before posting, so observers read the new state.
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
        // With autoplay on, finishPreloading() would call play() from inside this call, and the
        // movie would be started twice.
        m_shouldAutoplay = false;
        finishPreloading();
        m_shouldAutoplay = autoplay;
    }
    uint64_t generation = ++m_playGeneration;
    // Set before the state changes, since currentPlaybackTime() counts from it as soon as the
    // state is Playing.
    m_runStartedAt = Clock::shared().now();
    setState(MoviePlaybackState::Playing);
    // The state is checked again because an observer of the change may have paused or stopped the
    // player.
    if (!m_moviePath.empty() && m_state == MoviePlaybackState::Playing) {
        startMovie();
        return;
    }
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
            protect->finish(MovieFinishReason::PlaybackError);
    });
}

void MoviePlayerController::startMovie()
{
    if (!m_decoder) {
        // Played again after it finished: from the start, with a decoder of its own.
        Expected<Ref<MovieDecoder>> decoder = MovieDecoder::open(m_moviePath);
        if (!decoder) {
            log(LogLevel::Error, LogGroup::Movie,
                "the movie cannot be played: " + decoder.error().localizedDescription());
            Ref<MoviePlayerController> protect { *this };
            uint64_t generation = m_playGeneration;
            // Put off to the run loop, so that play() returns before the finish is posted.
            RunLoop::main().perform([protect, generation] {
                if (protect->m_playGeneration == generation && protect->m_state == MoviePlaybackState::Playing)
                    protect->finish(MovieFinishReason::PlaybackError);
            });
            return;
        }
        m_decoder = *decoder;
    }
    m_decoder->start();
    // A track that exists here was paused by pause(). A new one is made only at position 0,
    // because readSound() delivers from the start and would be out of step with a later picture.
    if (m_sound) {
        m_sound->setPaused(false);
    } else if (m_decoder->hasSound() && m_played == 0 && audio::AudioDevice::hasCurrentContext()) {
        // The stream's source holds the decoder itself, since stopMovie() clears m_decoder while
        // the stream may still exist. If the stream or track fails, the movie plays on silently.
        Ref<MovieDecoder> decoder = m_decoder;
        Expected<Ref<audio::SoundStream>> stream
            = audio::SoundStream::fromSource(MovieDecoder::kSoundChannels, MovieDecoder::kSoundRate,
                [decoder](int16_t* out, size_t frames) { return decoder->readSound(out, frames); });
        if (stream) {
            auto track = makeRef<audio::MusicTrack>();
            track->preloadStream(*stream);
            if (track->play())
                m_sound = track;
        }
    }
    // The frames hold the player while it plays, as the pending end of a timed movie does.
    Ref<MoviePlayerController> protect { *this };
    uint64_t generation = m_playGeneration;
    m_frameTimer = RunLoop::main().scheduleRepeating(kFrameInterval, [protect, generation] {
        if (protect->m_playGeneration == generation && protect->m_state == MoviePlaybackState::Playing)
            protect->showPictureNow();
    });
    // Shows the first picture without waiting for a timer tick. It comes after the timer and sound
    // are stored, because it may finish the movie at once and stopMovie() must find them.
    showPictureNow();
}

// The picture due now; the end once the movie's time is over or its pictures ran out.
void MoviePlayerController::showPictureNow()
{
    if (!m_decoder)
        return;
    const double time = currentPlaybackTime();
    // On a manual clock pictureAt() waits for the decoder, so the picture shown does not depend on
    // the machine's speed.
    const bool virtualTime = Clock::shared().asManual() != nullptr;
    if (Ref<Image> picture = m_decoder->pictureAt(time, virtualTime))
        m_pictureView->setImage(std::move(picture));
    // The last picture stays until its own end: if that is 10.04 s and no duration is known, the
    // movie still runs at 10.01 s.
    const bool picturesOver = m_decoder->picturesDone() && time >= m_decoder->lastPictureEnd();
    // Tested before the normal end, so that a damaged movie reports an error, but only after its
    // queued pictures were handed out. The reason is logged before finish(), which drops the
    // decoder.
    if (m_decoder->failed() && m_decoder->picturesDone()) {
        log(LogLevel::Error, LogGroup::Movie, "the movie ends early: " + m_decoder->failure());
        finish(MovieFinishReason::PlaybackError);
    } else if ((m_duration > 0 && time >= m_duration) || picturesOver) {
        finish(MovieFinishReason::PlaybackEnded);
    }
}

void MoviePlayerController::stopMovie()
{
    if (m_frameTimer) {
        m_frameTimer->invalidate();
        m_frameTimer = nullptr;
    }
    if (m_sound) {
        m_sound->stop();
        m_sound = nullptr;
    }
    // The next play opens a new decoder, which begins at the first picture.
    m_decoder = nullptr;
}

void MoviePlayerController::pause()
{
    if (m_state == MoviePlaybackState::Playing) {
        ++m_playGeneration;
        // Taken while the state is still Playing; after the change the current run would no longer
        // be counted. The decoder and track are kept for resuming.
        m_played = currentPlaybackTime();
        if (m_frameTimer) {
            m_frameTimer->invalidate();
            m_frameTimer = nullptr;
        }
        if (m_sound)
            m_sound->setPaused(true);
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
    // Stopping the frame timer may release the last other reference to the player.
    Ref<MoviePlayerController> protect { *this };
    m_played = reason == MovieFinishReason::PlaybackEnded || !m_moviePath.empty() ? 0 : currentPlaybackTime();
    if (!m_moviePath.empty())
        stopMovie();
    // Observers get the state change first, then the finish with its reason.
    setState(MoviePlaybackState::Stopped);
    NotificationCenter::defaultCenter().postNotificationName_object_userInfo(MoviePlayerPlaybackDidFinishNotification,
        protect, Value::dictionary({ { MoviePlayerPlaybackDidFinishReasonUserInfoKey, int64_t(reason) } }));
}

} // namespace platform
