#pragma once

// The movie player's stand-in: it plays nothing. play() reports the content loaded
// and playing, and on the next pass of the main run loop that playback finished
// (reason: ended); stop() while playing finishes with reason user exited. Its view is
// a black view for the caller to place. The notifications carry the player as sender.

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
    double currentPlaybackTime() const { return 0; }
    double duration() const { return 0; }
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

    std::string m_contentURL;
    Ref<View> m_view;
    MoviePlaybackState m_state = MoviePlaybackState::Stopped;
    bool m_shouldAutoplay = true;
    int32_t m_controlStyle = 0;
    bool m_fullscreen = false;
    bool m_preloaded = false;
    uint64_t m_playGeneration = 0;
};

} // namespace platform
