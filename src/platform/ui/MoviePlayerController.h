#pragma once

// The movie player. A content URL names a movie file: a path, a "file://" URL or a name in
// the bundle. A real movie (any container and codecs MovieDecoder reads) shows its pictures
// in the player's view, each at its time on the shared clock (in virtual time, the picture
// for each moment of it, however fast the machine decodes), scaled by the scaling mode, and
// plays its sound through the sound output when a device is open (a recording of the output
// follows the same clock). Playback finishes (reason: ended) at the movie's end. A ".json"
// file, {"duration": seconds, "still": "picture.png"}, plays for its duration showing its
// still, as a stand-in for a movie. A URL that names nothing readable, or a movie that
// cannot be decoded, is logged and finishes with reason error on the next pass after play()
// (play() reports the content loaded and playing first); a movie damaged part-way shows
// what could be decoded and then finishes so. prepareToPlay finishes preloading on the next
// pass of the main run loop, play() plays from where it was paused (a movie that finished
// plays from its start), stop() while playing finishes with reason user exited, and with
// autoplay on, playback starts once preloading is done. Its view is a black view for the
// caller to place. The notifications carry the player as sender.

#include "platform/ui/View.h"

#include <string>

namespace platform {

inline constexpr const char* MoviePlayerContentPreloadDidFinishNotification
    = "MPMoviePlayerContentPreloadDidFinishNotification";
inline constexpr const char* MoviePlayerPlaybackStateDidChangeNotification
    = "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* MoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* MoviePlayerPlaybackDidFinishReasonUserInfoKey
    = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

enum class MoviePlaybackState : int32_t { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };
enum class MovieFinishReason : int32_t { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
enum class MovieScalingMode : int32_t { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };

class ImageView;
class MovieDecoder;
class Timer;
namespace audio {
class MusicTrack;
}

class MoviePlayerController : public Object {
public:
    explicit MoviePlayerController(std::string contentURL);
    ~MoviePlayerController() override;

    const std::string& contentURL() const { return m_contentURL; }
    void setContentURL(const std::string& url) { m_contentURL = url; }
    View& view() { return *m_view; }
    MoviePlaybackState playbackState() const { return m_state; }
    // Seconds played; 0 for a URL that names no movie.
    double currentPlaybackTime() const;
    // The movie file's duration; 0 for a URL that names none (or a movie that does not say).
    double duration() const { return m_duration; }
    bool shouldAutoplay() const { return m_shouldAutoplay; }
    void setShouldAutoplay(bool autoplay) { m_shouldAutoplay = autoplay; }
    int32_t controlStyle() const { return m_controlStyle; }
    void setControlStyle(int32_t style) { m_controlStyle = style; }
    MovieScalingMode scalingMode() const { return m_scalingMode; }
    void setScalingMode(MovieScalingMode mode);
    bool isFullscreen() const { return m_fullscreen; }
    void setFullscreen(bool fullscreen) { m_fullscreen = fullscreen; }

    void prepareToPlay();
    void play();
    void pause();
    void stop();

private:
    void setState(MoviePlaybackState state);
    void finish(MovieFinishReason reason);
    void readMovieFile();
    void readStandIn(const std::string& path);
    void openMovie(const std::string& path);
    void finishPreloading();
    void startMovie();
    void showPictureNow();
    void stopMovie();

    std::string m_contentURL;
    Ref<View> m_view;
    MoviePlaybackState m_state = MoviePlaybackState::Stopped;
    bool m_shouldAutoplay = true;
    int32_t m_controlStyle = 0;
    bool m_fullscreen = false;
    bool m_preloaded = false;
    bool m_preloading = false;
    uint64_t m_playGeneration = 0;
    double m_duration = 0;
    double m_played = 0; // before the current run
    double m_runStartedAt = 0;
    MovieScalingMode m_scalingMode = MovieScalingMode::AspectFit;
    // A real movie: its file, its decoder while it plays, its pictures' view and its sound.
    std::string m_moviePath;
    bool m_unreadable = false;
    Ref<MovieDecoder> m_decoder;
    Ref<ImageView> m_pictureView;
    Ref<Timer> m_frameTimer;
    Ref<audio::MusicTrack> m_sound; // on the sound output, when a device is open
};

} // namespace platform
