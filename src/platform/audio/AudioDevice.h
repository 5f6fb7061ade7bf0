#pragma once

// The sound output: OpenAL Soft's default device with one current context, its
// listener, decoded sound buffers, a channel of sources for effects and a streamed
// music track.
//
// Headless runs choose the output before the device opens: a recording into a WAVE file
// or OpenAL Soft's null output. QUILLVALE_AUDIO_OUTPUT ("null" or "wave:<path>") chooses it
// from the environment. A recording follows the shared clock, not the wall clock: a headless
// game's recording lasts as long as its virtual time, and stands still while its time does.
// Its mix passes a limiter, so overlapping sounds never clip. Where nothing chose and the
// system has no way to play sound (no sound card, no sound server), the first device is
// the null output: the game plays on without sound, with sounds and music that load and
// play as they would anywhere, and nothing to report but that.

#include "platform/audio/SoundFile.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio {

class AudioOutput {
public:
    // Every device opened afterwards records into `path` (each one starts the file anew).
    static Expected<void> useWaveFile(const std::string& path, int sampleRate = 22050);
    // Writes a configuration for OpenAL Soft and points it there. Only the first device
    // opened in the process reads it, so call it before anything plays.
    static Expected<void> useNullOutput();
    // Applies QUILLVALE_AUDIO_OUTPUT when set; does nothing otherwise.
    static Expected<void> configureFromEnvironment();

    // Where a system shows its ways to play sound.
    struct SystemPlaces {
        std::string deviceFolder; // ALSA's devices; playback ones are "pcmC<card>D<device>p"
        std::string ossDevice;
        std::vector<std::string> alsaConfigurations; // files that may send ALSA's output elsewhere
        std::string soundServerSocket; // PulseAudio's (PipeWire serves the same)
        bool soundServerNamed = false; // PULSE_SERVER names one
        // This system's own places.
        static SystemPlaces current();
    };
    // Whether any of them is there: a playback device, a sound server, or an ALSA
    // configuration (which may lead anywhere, so it counts as one).
    static bool systemHasSoundOutput(const SystemPlaces& places = SystemPlaces::current());
    // Whether an output was chosen for the library, by the calls above or by its own
    // environment variables.
    static bool outputChosen();
};

class WaveRecording;

class AudioDevice : public Object {
public:
    // Opens the default device and makes a context on it current.
    static Expected<Ref<AudioDevice>> openDefault();
    // Whether a device's context is current, so that sources play (and are heard, or recorded).
    static bool hasCurrentContext();
    ~AudioDevice() override;

    // Whether this device is the null output, chosen because the system has no sound
    // device (not because a caller asked for it).
    bool standsInForMissingDevice() const { return m_standsInForMissingDevice; }

    void setListenerGain(float gain);
    float listenerGain() const { return m_listenerGain; }
    void setListenerMuted(bool muted);
    bool listenerMuted() const { return m_listenerMuted; }

    AudioDevice(void* device, void* context, bool standsInForMissingDevice = false);
    // A device that records its mix.
    AudioDevice(void* device, void* context, std::unique_ptr<WaveRecording> recording);

private:
    void applyListener();

    void* m_device; // ALCdevice
    void* m_context; // ALCcontext
    bool m_standsInForMissingDevice;
    std::unique_ptr<WaveRecording> m_recording; // stops before the context goes
    float m_listenerGain = 1.0f;
    bool m_listenerMuted = false;
};

// A whole decoded sound, held by the library.
class SoundBuffer : public Object {
public:
    // Safe off the main thread.
    static Expected<Ref<SoundBuffer>> loadFile(const std::string& path);
    ~SoundBuffer() override;

    uint32_t bufferId() const { return m_buffer; }
    size_t sizeInBytes() const { return m_sizeInBytes; }
    double duration() const { return m_duration; }

    SoundBuffer(uint32_t buffer, size_t sizeInBytes, double duration);

private:
    uint32_t m_buffer;
    size_t m_sizeInBytes;
    double m_duration;
};

class PlayingSound : public Object {
public:
    explicit PlayingSound(uint32_t source);
    void stop();
    bool isPlaying() const;
    uint32_t source() const { return m_source; }

private:
    uint32_t m_source;
};

// A fixed number of sources for sound effects.
class SoundChannel : public Object {
public:
    explicit SoundChannel(int sourceCount);
    ~SoundChannel() override;

    // None when every source is busy.
    Ref<PlayingSound> play(const SoundBuffer& buffer, float gain, float pitch, float pan, bool loop);
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

private:
    std::vector<uint32_t> m_sources;
    std::vector<Ref<SoundBuffer>> m_playing; // what each source plays, kept while it may
    bool m_paused = false;
};

// Music streamed from a file in pieces by a feeder thread.
class MusicTrack : public Object {
public:
    MusicTrack();
    ~MusicTrack() override;

    // Opens the file for playing (replacing what was preloaded).
    Expected<void> preloadFile(const std::string& path);
    // Plays this stream instead (a made one plays once, whatever the loops).
    void preloadStream(Ref<SoundStream> stream);
    // -1 plays for ever; 0 once; n plays n extra times.
    void setNumberOfLoops(int loops) { m_loops = loops; }
    int numberOfLoops() const { return m_loops; }
    bool play();
    bool playFile(const std::string& path, int loops);
    void stop();
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    void setMuted(bool muted);
    bool muted() const { return m_muted; }
    void setGain(float gain);
    float gain() const { return m_gain; }
    bool isPlaying() const { return m_playing.load(); }

    // One step of keeping the stream's buffers queued (the feeder's, and a recording's
    // before it mixes ahead of the wall clock). False once the stream is not playing.
    bool pumpStream();

private:
    void feed();
    bool fill(uint32_t buffer);
    void applyGain();
    void joinFeeder();

    mutable std::mutex m_lock; // the stream and the loop count, shared with the feeder
    std::mutex m_pumpLock; // the source's queue, refilled by the feeder and by a recording
    bool m_streaming = false; // under m_pumpLock
    bool m_streamEnded = false; // under m_pumpLock
    Ref<SoundStream> m_stream;
    uint32_t m_source = 0;
    std::vector<uint32_t> m_buffers;
    std::thread m_feeder;
    std::atomic<bool> m_playing { false };
    std::atomic<bool> m_stopRequested { false };
    int m_loops = 0;
    int m_loopsLeft = 0;
    bool m_paused = false;
    bool m_muted = false;
    float m_gain = 1.0f;
};

} // namespace platform::audio
