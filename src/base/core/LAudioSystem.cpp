/*
 * Plays effects from a cache of decoded buffers and music through a single track, both on one
 * output device. An effect goes from its name to a cached buffer, or to a file path that is
 * decoded and cached, and then to the channel. Preloads fill the same cache from background
 * workers, so m_cacheLock guards it. Without a device the channel and track stay null, and the
 * methods that use them check for that and answer false, zero or nothing. Three mute flags are
 * kept here and combined by applyMutes.
 */
#include "base/core/LAudioSystem.h"

#include "base/core/LAudioResourceServices.h"
#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

#include <atomic>

namespace {

std::mutex& LAudioSystemSharedLock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold LAudioSystemSharedLock while they use the returned reference.
Ref<LAudioSystem>& LAudioSystemSharedSlot()
{
    static platform::SharedSlot<Ref<LAudioSystem>> shared;
    return shared.value();
}

std::optional<std::string> cachedPath(const std::string& name)
{
    return platform::Services::get<LAudioResourceServices>()->pathForCachedResource(name);
}

} // namespace

Ref<LAudioSystem> LAudioSystem::sharedSystem()
{
    // The constructor runs under this lock, which is not recursive, so it must not call
    // sharedSystem() itself.
    std::lock_guard lock(LAudioSystemSharedLock());
    if (!LAudioSystemSharedSlot())
        LAudioSystemSharedSlot() = makeRef<LAudioSystem>();
    return LAudioSystemSharedSlot();
}

void LAudioSystem::resetSharedSystem()
{
    // Declared outside the locked block so that the last reference, and with it the destructor,
    // goes only after the lock is released. A preload still running holds its own reference and
    // puts the closing off until it is done.
    Ref<LAudioSystem> closing;
    {
        std::lock_guard lock(LAudioSystemSharedLock());
        closing = std::move(LAudioSystemSharedSlot());
    }
}

LAudioSystem::LAudioSystem()
{
    // Decoded sounds are loaded again when played: a memory warning lets them all go.
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &LAudioSystem::receivedMemoryWarning, platform::ApplicationDidReceiveMemoryWarningNotification, nullptr);
    // A refused configuration is only logged; opening the device is tried all the same.
    if (platform::Expected<void> configured = platform::audio::AudioOutput::configureFromEnvironment(); !configured)
        LLOG_ERROR(LogGroup::Audio, "%@", configured.error().localizedDescription());
    platform::Expected<Ref<platform::audio::AudioDevice>> device = platform::audio::AudioDevice::openDefault();
    // A machine without sound is no fault: said once per process, not at every reset.
    static std::atomic<bool> s_told { false };
    if (!device) {
        // The game goes on without sound.
        if (!s_told.exchange(true))
            LLOG_INFO(LogGroup::Audio, "No audio output: %@", device.error().localizedDescription());
        // Leaves the device, the channel and the track null together, which the other methods rely
        // on.
        return;
    }
    if ((*device)->standsInForMissingDevice() && !s_told.exchange(true))
        LLOG_INFO(LogGroup::Audio, "No sound device: the game plays without sound");
    m_device = *device;
    m_channel = makeRef<platform::audio::SoundChannel>(kChannelSourceCount);
    m_backgroundMusic = makeRef<platform::audio::MusicTrack>();
}

LAudioSystem::~LAudioSystem()
{
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
    // Sources and buffers go before the context they belong to.
    m_backgroundMusic = {};
    m_channel = {};
    m_cache.clear();
    m_device = {};
}

// The position in the table is the sound's number: 5 is "audio/cash.caf". Inserting or reordering
// entries would change what existing numbers play, so new sounds go at the end.
const std::vector<std::string>& LAudioSystem::UISoundNames()
{
    static const std::vector<std::string> names = {
        "",
        "audio/silence.caf",
        "audio/button_click.caf",
        "audio/carrot.caf",
        "audio/button_cancel.caf",
        "audio/cash.caf",
        "audio/check_in.caf",
        "audio/cheers.caf",
        "audio/gibberish01.caf",
        "audio/gibberish02.caf",
        "audio/gibberish03.caf",
        "audio/gibberish04.caf",
        "audio/gibberish05.caf",
        "audio/gibberish06.caf",
        "audio/gibberish07.caf",
        "audio/gibberish08.caf",
        "audio/gibberish09.caf",
        "audio/Hammer.caf",
        "audio/loot.caf",
        "audio/steam_train.caf",
        "audio/xp.caf",
    };
    return names;
}

void LAudioSystem::cacheBuffer(const std::string& name, Ref<platform::audio::SoundBuffer> buffer)
{
    std::lock_guard lock(m_cacheLock);
    m_cache[name] = std::move(buffer);
}

size_t LAudioSystem::cachedBufferCount() const
{
    std::lock_guard lock(m_cacheLock);
    return m_cache.size();
}

// The lock is held for the lookup and again for the store, but not while the file is decoded, so
// other threads can use the cache meanwhile. Two threads that miss the same name may both decode
// it, and the later buffer stays cached. Failures are not remembered: the next call tries again.
Ref<platform::audio::SoundBuffer> LAudioSystem::bufferNamed(const std::string& name)
{
    {
        std::lock_guard lock(m_cacheLock);
        if (auto found = m_cache.find(name); found != m_cache.end())
            return found->second;
    }
    LLOG_DEBUG(LogGroup::Audio, "Loading uncached audio buffer: %@", name);
    std::optional<std::string> path = cachedPath(name);
    if (!path) {
        LLOG_ERROR(LogGroup::Audio, "Audio resource does not exist in resource cache: %@", name);
        return {};
    }
    if (!m_device)
        return {}; // no output at all, which the start said
    platform::Expected<Ref<platform::audio::SoundBuffer>> buffer = platform::audio::SoundBuffer::loadFile(*path);
    if (!buffer) {
        LLOG_ERROR(LogGroup::Audio, "Failed to load audio buffer: %@", *path);
        LLOG_DEBUG(LogGroup::Audio, "%@", buffer.error().localizedDescription());
        return {};
    }
    cacheBuffer(name, *buffer);
    return *buffer;
}

bool LAudioSystem::playSound(const std::string& name)
{
    return playSound_volume(name, 1.0f);
}

bool LAudioSystem::playSound_volume(const std::string& name, float gain)
{
    Ref<platform::audio::SoundBuffer> buffer = bufferNamed(name);
    return buffer && m_channel && m_channel->play(*buffer, gain, 1.0f, 0.0f, false);
}

Ref<platform::audio::PlayingSound> LAudioSystem::playSound_loop(const std::string& name, bool loop)
{
    Ref<platform::audio::SoundBuffer> buffer = bufferNamed(name);
    if (!buffer || !m_channel)
        return {};
    return m_channel->play(*buffer, 1.0f, 1.0f, 0.0f, loop);
}

void LAudioSystem::stopSound(platform::audio::PlayingSound& sound)
{
    sound.stop();
}

bool LAudioSystem::playUISound(QVUISound sound)
{
    // Accepts 0 to 20 with the present table. The sign is checked first, since a negative number
    // cast to size_t would become a huge one.
    if (sound < 0 || size_t(sound) >= UISoundNames().size())
        return false;
    return playSound(UISoundNames()[size_t(sound)]);
}

// Adds only the folder, so the caller gives the extension: "cash.caf" becomes "audio/cash.caf".
bool LAudioSystem::playSoundForString(const std::string& name)
{
    return playSound("audio/" + name);
}

// Fetches the named files, decodes each on a background queue and calls the block once, on the
// main thread when workers were used. With 21 names of which one is empty, 20 are fetched; if 18
// paths come back and one does not decode, the block gets 17 loaded and 21 asked.
void LAudioSystem::preloadSounds_didFinishBlock(
    const std::vector<std::string>& names, std::function<void(int loaded, int asked)> block)
{
    platform::Value nameList = platform::Value::array();
    for (const std::string& name : names)
        nameList.append(name);
    LLOG_DEBUG(LogGroup::Audio, "Preloading sound resources: %@", nameList);
    // Every name counts as asked for (the interface table's 21); the table's empty "no sound"
    // slot is not fetched, since no resource has that name.
    std::vector<std::string> sounds;
    for (const std::string& name : names) {
        if (!name.empty())
            sounds.push_back(name);
    }
    int asked = int(names.size());
    // Keeps the system alive until the last worker has finished, even if resetSharedSystem drops
    // it in between.
    Ref<LAudioSystem> protect(this);
    platform::Services::get<LAudioResourceServices>()->fetchResources_didFinishBlock(
        sounds, [protect, asked, block = std::move(block)](const std::map<std::string, std::string>& paths) {
            // Without paths no worker would be queued and nobody would reach the final count, so
            // the block is answered here.
            if (paths.empty()) {
                block(0, asked);
                return;
            }
            struct Counters {
                std::atomic<int> loaded { 0 };
                std::atomic<int> processed { 0 };
            };
            // Shared by all the workers, which outlive this callback.
            auto counters = std::make_shared<Counters>();
            int total = int(paths.size());
            for (const auto& [name, path] : paths) {
                // The name and path are copied into the operation because the map is only lent for
                // the duration of the callback.
                platform::OperationQueue::backgroundQueue().addOperation(
                    [protect, counters, total, asked, block, name = name, path = path] {
                        if (protect->m_device) {
                            if (auto buffer = platform::audio::SoundBuffer::loadFile(path)) {
                                protect->cacheBuffer(name, *buffer);
                                ++counters->loaded;
                            } else {
                                LLOG_ERROR(LogGroup::Audio, "Failed to load audio buffer: %@", path);
                            }
                        }
                        // Counted for failures and a missing device too, or the total would never
                        // be reached. The atomic increment gives each worker a different number,
                        // so exactly one sees the total. Since loaded is raised before processed,
                        // that worker reads the final figure.
                        if (++counters->processed == total) {
                            int loaded = counters->loaded;
                            platform::RunLoop::performOnMainThread([block, loaded, asked] { block(loaded, asked); });
                        }
                    });
            }
        });
}

void LAudioSystem::unloadAllSounds()
{
    std::lock_guard lock(m_cacheLock);
    m_cache.clear();
}

void LAudioSystem::receivedMemoryWarning()
{
    size_t count = 0;
    {
        // The count is taken in a block of its own because unloadAllSounds locks the same mutex,
        // and locking it twice on one thread would deadlock.
        std::lock_guard lock(m_cacheLock);
        count = m_cache.size();
    }
    unloadAllSounds();
    LLOG_INFO(LogGroup::Audio, "LAudioSystem: memory warning - %zu decoded sounds let go", count);
}

bool LAudioSystem::soundsPaused() const
{
    return m_channel && m_channel->paused();
}

void LAudioSystem::setSoundsPaused(bool paused)
{
    if (m_channel)
        m_channel->setPaused(paused);
}

float LAudioSystem::soundVolume() const
{
    // Without a device the volume reads as 0, whatever was set before.
    return m_device ? m_device->listenerGain() : 0.0f;
}

void LAudioSystem::setSoundVolume(float gain)
{
    if (m_device)
        m_device->setListenerGain(gain);
}

void LAudioSystem::setSoundsMuted(bool muted)
{
    m_soundsMuted = muted;
    applyMutes();
}

// Readies the track for a later playBackgroundMusic(), which takes no name. The block gets false
// at once when the resource can't be had or there is no track; otherwise it gets the result of the
// preload on the main thread.
void LAudioSystem::preloadBackgroundMusic_didFinishBlock(const std::string& name, std::function<void(bool)> block)
{
    LLOG_DEBUG(LogGroup::Audio, "Preloading background music resource: %@", name);
    Ref<LAudioSystem> protect(this);
    platform::Services::get<LAudioResourceServices>()->fetchResource_didFinishBlock(
        name, [protect, name, block = std::move(block)](const std::optional<std::string>& path) {
            if (!path || !protect->m_backgroundMusic) {
                block(false);
                return;
            }
            platform::OperationQueue::backgroundQueue().addOperation([protect, path = *path, block] {
                platform::Expected<void> preloaded = protect->m_backgroundMusic->preloadFile(path);
                if (!preloaded)
                    LLOG_ERROR(LogGroup::Audio, "%@", preloaded.error().localizedDescription());
                // Preloaded music repeats without end, as -1 does for a looping track below.
                protect->m_backgroundMusic->setNumberOfLoops(-1);
                bool ok = bool(preloaded);
                platform::RunLoop::performOnMainThread([block, ok] { block(ok); });
            });
        });
}

bool LAudioSystem::playBackgroundMusic()
{
    return m_backgroundMusic && m_backgroundMusic->play();
}

// Plays only a resource that is already cached and does not fetch one; an uncached name returns
// false without a log line.
bool LAudioSystem::playBackgroundMusic_volume_loop(const std::string& name, float gain, bool loop)
{
    std::optional<std::string> path = cachedPath(name);
    if (!path || !m_backgroundMusic)
        return false;
    // Set before playFile so that the music starts at the wanted volume. The gain stays set even
    // if the file then fails to play.
    m_backgroundMusic->setGain(gain);
    if (!m_backgroundMusic->playFile(*path, loop ? -1 : 0)) {
        LLOG_ERROR(LogGroup::Audio, "Failed to play background music: %@", *path);
        return false;
    }
    return true;
}

void LAudioSystem::stopBackgroundMusic()
{
    if (m_backgroundMusic)
        m_backgroundMusic->stop();
}

bool LAudioSystem::backgroundMusicPaused() const
{
    return m_backgroundMusic && m_backgroundMusic->paused();
}

void LAudioSystem::setBackgroundMusicPaused(bool paused)
{
    if (m_backgroundMusic)
        m_backgroundMusic->setPaused(paused);
}

float LAudioSystem::backgroundMusicVolume() const
{
    return m_backgroundMusic ? m_backgroundMusic->gain() : 0.0f;
}

void LAudioSystem::setBackgroundMusicVolume(float gain)
{
    if (m_backgroundMusic)
        m_backgroundMusic->setGain(gain);
}

bool LAudioSystem::isBackgroundMusicPlaying() const
{
    return m_backgroundMusic && m_backgroundMusic->isPlaying();
}

void LAudioSystem::setBackgroundMusicMuted(bool muted)
{
    m_backgroundMusicMuted = muted;
    applyMutes();
}

void LAudioSystem::setMuted(bool muted)
{
    m_muted = muted;
    applyMutes();
}

// The master flag is combined with each separate flag and overwrites neither. With only the music
// muted, effects are still heard; setting and clearing the master mute then returns to just that
// state.
void LAudioSystem::applyMutes()
{
    if (m_backgroundMusic)
        m_backgroundMusic->setMuted(m_muted || m_backgroundMusicMuted);
    if (m_device)
        m_device->setListenerMuted(m_muted || m_soundsMuted);
}
