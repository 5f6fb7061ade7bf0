#pragma once

// Background music and sound effects. Sounds are resources ("audio/cash.caf") found
// through LAudioResourceServices, decoded whole once and kept in a buffer cache;
// interface sounds are played by number from a fixed table (QVUISound). Music is
// streamed by its track. A sound that is missing or cannot be decoded plays nothing
// and says so in the log. Playing, muting and volumes on the main thread; preloads
// decode on background queues.

#include "platform/audio/AudioDevice.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The number of an interface sound: an index into LAudioSystem::UISoundNames().
using QVUISound = int32_t;

class LAudioSystem : public platform::Object {
public:
    static constexpr int kChannelSourceCount = 32;
    static constexpr const char* kBackgroundMusicName = "audio/QV_Background_Music.m4a";

    // The shared system, made on first use; petsAudioSystem is the game's name for it.
    static Ref<LAudioSystem> sharedSystem();
    static Ref<LAudioSystem> petsAudioSystem() { return sharedSystem(); }
    // Closes the output and forgets the shared system (tests; the next use opens anew).
    static void resetSharedSystem();

    LAudioSystem();
    ~LAudioSystem() override;

    // Sound effects
    Ref<platform::audio::SoundBuffer> bufferNamed(const std::string& name);
    bool playSound(const std::string& name);
    bool playSound_volume(const std::string& name, float gain);
    Ref<platform::audio::PlayingSound> playSound_loop(const std::string& name, bool loop);
    void stopSound(platform::audio::PlayingSound& sound);
    bool playUISound(QVUISound sound);
    bool playSoundForString(const std::string& name);
    static const std::vector<std::string>& UISoundNames();
    void preloadSounds_didFinishBlock(
        const std::vector<std::string>& names, std::function<void(int loaded, int asked)> block);
    void unloadAllSounds();
    // The same; called by the platform's memory-warning notification.
    void receivedMemoryWarning();
    bool soundsPaused() const;
    void setSoundsPaused(bool paused);
    float soundVolume() const;
    void setSoundVolume(float gain);
    bool soundsMuted() const { return m_soundsMuted; }
    void setSoundsMuted(bool muted);

    // Music
    void preloadBackgroundMusic_didFinishBlock(const std::string& name, std::function<void(bool)> block);
    bool playBackgroundMusic();
    bool playBackgroundMusic_volume_loop(const std::string& name, float gain, bool loop);
    void stopBackgroundMusic();
    bool backgroundMusicPaused() const;
    void setBackgroundMusicPaused(bool paused);
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float gain);
    bool isBackgroundMusicPlaying() const;
    bool backgroundMusicMuted() const { return m_backgroundMusicMuted; }
    void setBackgroundMusicMuted(bool muted);

    // Master and session (the session settings have no effect on this platform but are kept)
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    bool allowIPod() const { return m_allowIPod; }
    void setAllowIPod(bool allow) { m_allowIPod = allow; }
    bool honorSilentSwitch() const { return m_honorSilentSwitch; }
    void setHonorSilentSwitch(bool honor) { m_honorSilentSwitch = honor; }
    bool manuallySuspended() const { return m_manuallySuspended; }
    void setManuallySuspended(bool suspended) { m_manuallySuspended = suspended; }
    bool interrupted() const { return false; }
    bool suspended() const { return m_manuallySuspended; }

    // Whether an output device is open (false: every sound is silent).
    bool hasOutput() const { return bool(m_device); }
    const Ref<platform::audio::AudioDevice>& device() const { return m_device; }
    const Ref<platform::audio::MusicTrack>& backgroundMusicTrack() const { return m_backgroundMusic; }
    size_t cachedBufferCount() const;

private:
    void cacheBuffer(const std::string& name, Ref<platform::audio::SoundBuffer> buffer);
    void applyMutes();

    Ref<platform::audio::AudioDevice> m_device;
    Ref<platform::audio::SoundChannel> m_channel;
    Ref<platform::audio::MusicTrack> m_backgroundMusic;
    mutable std::mutex m_cacheLock; // the buffer cache is filled from preload workers
    std::map<std::string, Ref<platform::audio::SoundBuffer>> m_cache;
    bool m_muted = false;
    bool m_backgroundMusicMuted = false;
    bool m_soundsMuted = false;
    bool m_allowIPod = false;
    bool m_honorSilentSwitch = false;
    bool m_manuallySuspended = false;
};
