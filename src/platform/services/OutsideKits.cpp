/*
 * Stands in for several small outside services by writing each request to the device queue's
 * record and, where the game expects an answer, giving it later through standin::later. Those
 * delayed callbacks hold a strong reference, so the service outlives the wait, and they look up
 * the handler or delegate only when they run. MoviePlayer has more state: its timer, the skip
 * event, stop() and a failed load all lead to end(), which reports the result once per playback.
 */
#include "platform/services/OutsideKits.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

namespace platform {

namespace {

std::string schemeOf(const std::string& url)
{
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(url[i])) && url[i] != '+' && url[i] != '-' && url[i] != '.')
            return {};
    std::string scheme = url.substr(0, colon);
    // Callers compare with lower-case names, and URL schemes ignore case.
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

} // namespace

Ref<URLOpener> URLOpener::shared()
{
    return Services::get<URLOpener>();
}

// A URL without a scheme yields an empty string, which matches none of these.
bool URLOpener::canOpenURL(const std::string& url) const
{
    std::string scheme = schemeOf(url);
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "itms-apps"
        || scheme == kGameScheme;
}

bool URLOpener::openURL(const std::string& url)
{
    bool opens = canOpenURL(url);
    DeviceQueue::shared()->record("url", "open", Value::dictionary({ { "url", url }, { "opened", opens } }));
    // Only the game's own scheme has a further effect; other accepted URLs are recorded and
    // reported as opened.
    if (opens && schemeOf(url) == kGameScheme) {
        Ref<URLOpener> protect(*this);
        // The URL comes back after openURL has returned, so the caller is not re-entered from
        // within its own call.
        standin::later(0, [this, protect, url] {
            DeviceQueue::shared()->record("url", "incoming", Value::dictionary({ { "url", url } }));
            if (m_incoming)
                m_incoming(url);
        });
    }
    return opens;
}

// The timer and listener of a playing movie hold only weak references, so dropping the last
// reference stops it here without calling the end handler.
MoviePlayer::~MoviePlayer()
{
    if (m_timer)
        m_timer->invalidate();
    if (Ref<DeviceQueue> device = m_device.lock())
        device->removeListener(m_listener);
}

// Always returns a player, even for a missing or malformed file. The failure is remembered and
// reaches the game through the end handler after play().
Ref<MoviePlayer> MoviePlayer::playerWithPath(const std::string& path)
{
    Ref<MoviePlayer> player = makeRef<MoviePlayer>();
    player->m_path = path.empty() || path.front() == '/' ? path : Paths::join(Paths::bundleDirectory(), path);
    auto text = readTextFile(player->m_path, kMaxSmallFileBytes);
    // A read error is carried over into the parse result, so the single check below covers both
    // cases.
    Expected<Value> movie = text ? parseJSON(*text) : Expected<Value>(text.error());
    double duration = movie ? (*movie)["duration"].doubleValue() : 0;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // Exactly 3600 seconds is still accepted.
    if (!movie || !movie->isDictionary() || !(duration > 0) || duration > 3600) {
        log(LogLevel::Error, LogGroup::Movie,
            player->m_path + " is not a movie (a JSON object with a duration in seconds)");
        player->m_loadFailed = true;
        return player;
    }
    player->m_duration = duration;
    // The still is looked up beside the movie file: "a.png" for a movie in "intro" becomes
    // "intro/a.png". A name containing ".." is ignored and the movie plays without a still.
    if (const std::string& still = (*movie)["still"].stringValue();
        !still.empty() && still.find("..") == std::string::npos)
        player->m_still = Paths::join(std::filesystem::path(player->m_path).parent_path().string(), still);
    return player;
}

void MoviePlayer::play()
{
    // A second play() during playback neither restarts the movie nor adds another listener.
    if (m_playing)
        return;
    Ref<DeviceQueue> device = DeviceQueue::shared();
    device->record("movie", "play", Value::dictionary({ { "path", m_path }, { "duration", m_duration } }));
    Ref<MoviePlayer> protect(*this);
    // A failed load never sets m_playing, so isPlaying() stays false until the error is delivered.
    // The captured reference keeps the player alive until then.
    if (m_loadFailed) {
        standin::later(0, [this, protect] {
            // The error lives only for the duration of this callback, so an end handler must copy
            // it rather than keep the pointer.
            Error error("MoviePlayerErrorDomain", 1,
                Value::dictionary({ { "NSLocalizedDescription", "The movie " + m_path + " cannot be played." } }));
            end(EndReason::PlaybackError, &error);
        });
        return;
    }
    m_playing = true;
    m_device = device;
    Weak<MoviePlayer> weak(*this);
    // The skip event and the timer compete to end the movie; both check m_playing, and end()
    // removes the other.
    m_listener = device->addListener([weak](const DeviceEvent& event) {
        if (event.kind == DeviceEvent::Kind::MovieSkip)
            if (Ref<MoviePlayer> self = weak.lock(); self && self->m_playing)
                self->end(EndReason::UserExited, nullptr);
    });
    m_timer = RunLoop::main().scheduleOnce(m_duration, [weak] {
        if (Ref<MoviePlayer> self = weak.lock(); self && self->m_playing)
            self->end(EndReason::PlaybackEnded, nullptr);
    });
}

void MoviePlayer::stop()
{
    if (m_playing)
        end(EndReason::UserExited, nullptr);
}

// The single way out of playback. The flag, timer and listener are cleared before the handler is
// called, so a handler may call play() again, and a stop() from it does nothing.
void MoviePlayer::end(EndReason reason, const Error* error)
{
    m_playing = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
    // After a failed load m_device was never set, so there is no listener to remove.
    if (Ref<DeviceQueue> device = m_device.lock())
        device->removeListener(m_listener);
    // A stop() by the game is recorded as "skipped" too, since it shares the reason UserExited.
    const char* why = reason == EndReason::PlaybackEnded ? "ended"
        : reason == EndReason::UserExited                ? "skipped"
                                                         : "error";
    DeviceQueue::shared()->record("movie", "end", Value::dictionary({ { "reason", why } }));
    // The handler may drop the last outside reference to the player; this one keeps it alive until
    // the call returns.
    Ref<MoviePlayer> protect(*this);
    if (m_onEnd)
        m_onEnd(reason, error);
}

Ref<AdService> AdService::shared()
{
    return Services::get<AdService>();
}

void AdService::start(const std::string& appId)
{
    DeviceQueue::shared()->record("ads", "start", Value::dictionary({ { "app", appId } }));
}

// Loading leaves no state behind, and showInterstitial does not require it. Each call gets its own
// didLoad.
void AdService::cacheInterstitial(const std::string& location)
{
    DeviceQueue::shared()->record("ads", "cache", Value::dictionary({ { "location", location } }));
    Ref<AdService> protect(*this);
    standin::later(0.2, [this, protect, location] {
        DeviceQueue::shared()->record("ads", "loaded", Value::dictionary({ { "location", location } }));
        if (m_delegate.didLoad)
            m_delegate.didLoad(location);
    });
}

void AdService::showInterstitial(const std::string& location)
{
    Ref<AdService> protect(*this);
    // One ad at a time: a request made while m_showing is set fails through didFail, also delayed,
    // and leaves the current ad alone.
    if (!m_showing.empty()) {
        standin::later(0, [this, protect, location] {
            DeviceQueue::shared()->record(
                "ads", "failed", Value::dictionary({ { "location", location }, { "reason", "an ad is showing" } }));
            if (m_delegate.didFail)
                m_delegate.didFail(location);
        });
        return;
    }
    m_showing = location;
    DeviceQueue::shared()->record(
        "ads", "show", Value::dictionary({ { "location", location }, { "placeholder", true } }));
    standin::later(kShowSeconds, [this, protect, location] {
        // Cleared before didClose, so the delegate can show the next ad straight from that call.
        m_showing.clear();
        DeviceQueue::shared()->record("ads", "closed", Value::dictionary({ { "location", location } }));
        if (m_delegate.didClose)
            m_delegate.didClose(location);
    });
}

Ref<OfferWall> OfferWall::shared()
{
    return Services::get<OfferWall>();
}

void OfferWall::start(const std::string& appId, const std::string& userId)
{
    DeviceQueue::shared()->record("offer-wall", "start", Value::dictionary({ { "app", appId }, { "user", userId } }));
}

// Runs its course although hasOffers() is false: the callback comes after one second, and an empty
// one is allowed.
void OfferWall::show(std::function<void()> closed)
{
    DeviceQueue::shared()->record("offer-wall", "show");
    Ref<OfferWall> protect(*this);
    standin::later(1, [protect, closed = std::move(closed)] {
        DeviceQueue::shared()->record("offer-wall", "closed");
        if (closed)
            closed();
    });
}

Ref<InstallTracking> InstallTracking::shared()
{
    return Services::get<InstallTracking>();
}

void InstallTracking::trackInstall(const std::string& appId)
{
    DeviceQueue::shared()->record("install-tracking", "install", Value::dictionary({ { "app", appId } }));
}

// Recorded only; nothing is reported back to the caller.
void InstallTracking::trackPurchase(const std::string& product, double price, const std::string& currency)
{
    DeviceQueue::shared()->record("install-tracking", "purchase",
        Value::dictionary({ { "product", product }, { "price", price }, { "currency", currency } }));
}

Ref<RatingPrompt> RatingPrompt::shared()
{
    return Services::get<RatingPrompt>();
}

void RatingPrompt::appLaunched()
{
    DeviceQueue::shared()->record("rating", "app-launched");
}

void RatingPrompt::significantEvent()
{
    DeviceQueue::shared()->record("rating", "significant-event");
}

// Shows nothing and has no result: like the two calls above, it leaves only a record.
void RatingPrompt::showPrompt()
{
    DeviceQueue::shared()->record("rating", "prompt");
}

Ref<ShareSheet> ShareSheet::shared()
{
    return Services::get<ShareSheet>();
}

// The completion, if there is one, gets true after half a second; there is no path that reports a
// cancelled share.
void ShareSheet::share(const std::string& text, const std::string& url, std::function<void(bool completed)> completion)
{
    DeviceQueue::shared()->record("share", "share", Value::dictionary({ { "text", text }, { "url", url } }));
    Ref<ShareSheet> protect(*this);
    standin::later(0.5, [protect, completion = std::move(completion)] {
        DeviceQueue::shared()->record("share", "completed", Value::dictionary({ { "assumed", "the person shared" } }));
        if (completion)
            completion(true);
    });
}

} // namespace platform
