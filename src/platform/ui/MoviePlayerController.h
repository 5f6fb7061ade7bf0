#pragma once

// The movie player's stand-in. A content URL naming a movie file (a path, a "file://"
// URL or a bundle name ending in ".json": {"duration": seconds, "still": "picture.png"})
// plays for its duration in virtual time, showing its still: prepareToPlay finishes
// preloading on the next pass of the main run loop, play() plays from where it was, the
// end comes after the duration. Any other URL plays nothing: play() reports the content
// loaded and playing, and on the next pass that playback finished (reason: ended). In
// both, stop() while playing finishes with reason user exited, and with autoplay on,
// playback starts once preloading is done. Its view is a black view for the caller to
// place. The notifications carry the player as sender.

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

class MoviePlayerController : public Object {
public:
    explicit MoviePlayerController(std::string contentURL);
    ~MoviePlayerController() override;

    const std::string& contentURL() const { return m_contentURL; }
    void setContentURL(const std::string& url) { m_contentURL = url; }
    View& view() { return *m_view; }
    MoviePlaybackState playbackState() const { return m_state; }
    // Seconds played (a timed movie); 0 otherwise.
    double currentPlaybackTime() const;
    // The movie file's duration; 0 for a URL that names none.
    double duration() const { return m_duration; }
    bool shouldAutoplay() const { return m_shouldAutoplay; }
    void setShouldAutoplay(bool autoplay) { m_shouldAutoplay = autoplay; }
    int32_t controlStyle() const { return m_controlStyle; }
    void setControlStyle(int32_t style) { m_controlStyle = style; }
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
    void finishPreloading();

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
};

} // namespace platform
