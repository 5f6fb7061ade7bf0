#pragma once

// The smaller outside services as stand-ins. Each records its calls (service "url", "movie",
// "ads", "offer-wall", "install-tracking", "rating", "share") and answers later on the main
// loop, as a willing device would.
//
// URLOpener: records the URL; a URL of the game's own scheme ("quillvale:") comes back to the
// game as an incoming URL. MoviePlayer: a movie in the bundle is a small JSON file,
// {"duration": seconds, "still": "image.png"}; playing shows the still and ends after the
// duration or on the queue's "movie-skip". AdService: an interstitial is loaded, shown as a
// plain placeholder for kShowSeconds and closed. The rest record what the game asked.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Timer.h"

#include <functional>
#include <string>

namespace platform {

class DeviceQueue;

class URLOpener : public Object {
public:
    static Ref<URLOpener> shared();
    static constexpr const char* kGameScheme = "quillvale";

    bool canOpenURL(const std::string& url) const;
    // False for a URL nothing opens here (no scheme, or one the device does not know).
    bool openURL(const std::string& url);
    void setIncomingURLHandler(std::function<void(const std::string& url)> handler) { m_incoming = std::move(handler); }

private:
    std::function<void(const std::string& url)> m_incoming;
};

class MoviePlayer : public Object {
public:
    enum class EndReason { PlaybackEnded, UserExited, PlaybackError };
    MoviePlayer() = default;
    ~MoviePlayer() override;
    // A path in the bundle (or absolute).
    static Ref<MoviePlayer> playerWithPath(const std::string& path);

    void setEndHandler(std::function<void(EndReason reason, const Error* error)> handler)
    {
        m_onEnd = std::move(handler);
    }
    void play();
    void stop();
    bool isPlaying() const { return m_playing; }
    double duration() const { return m_duration; }
    // The image shown while the movie plays; empty when it has none.
    const std::string& stillImagePath() const { return m_still; }

private:
    void end(EndReason reason, const Error* error);

    std::string m_path;
    double m_duration = 0;
    std::string m_still;
    bool m_playing = false;
    bool m_loadFailed = false;
    Ref<Timer> m_timer;
    uint64_t m_listener = 0;
    Weak<DeviceQueue> m_device;
    std::function<void(EndReason, const Error*)> m_onEnd;
};

class AdService : public Object {
public:
    static Ref<AdService> shared();
    static constexpr double kShowSeconds = 3;

    struct Delegate {
        std::function<void(const std::string& location)> didLoad;
        std::function<void(const std::string& location)> didFail;
        std::function<void(const std::string& location)> didClose;
    };
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    void start(const std::string& appId);
    void cacheInterstitial(const std::string& location);
    void showInterstitial(const std::string& location);
    // The placeholder shown instead of an advertisement; empty when none is showing.
    const std::string& showingLocation() const { return m_showing; }

private:
    Delegate m_delegate;
    std::string m_showing;
};

class OfferWall : public Object {
public:
    static Ref<OfferWall> shared();
    // No offer wall service runs here, so there are no offers to show: the game offers no
    // way in rather than a button that opens nothing.
    bool hasOffers() const { return false; }
    void start(const std::string& appId, const std::string& userId);
    void show(std::function<void()> closed);
};

class InstallTracking : public Object {
public:
    static Ref<InstallTracking> shared();
    void trackInstall(const std::string& appId);
    void trackPurchase(const std::string& product, double price, const std::string& currency);
};

class RatingPrompt : public Object {
public:
    static Ref<RatingPrompt> shared();
    void appLaunched();
    void significantEvent();
    void showPrompt();
};

class ShareSheet : public Object {
public:
    static Ref<ShareSheet> shared();
    // Answers that the person shared.
    void share(const std::string& text, const std::string& url, std::function<void(bool completed)> completion);
};

} // namespace platform
