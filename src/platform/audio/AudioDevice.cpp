/*
 * Plays sound through OpenAL: effects on a channel's fixed set of sources, and music streamed
 * through a small ring of buffers refilled by a thread. openDefault() first decides between a
 * recording, the null output and a real device, so the choice has to be made before it runs. For a
 * recording, OpenAL mixes only on request, and the mixing code also pumps the registered music
 * tracks. Locks are taken in one order: the recording's, the track list's, a track's pump lock,
 * then its stream lock.
 */
#include "platform/audio/AudioDevice.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include "platform/foundation/Clock.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace platform::audio {

namespace {

// Four buffers of 4096 frames hold 16384 frames, about 0.74 seconds at 22050 Hz. That is the slack
// a track has if its feeder is late.
constexpr size_t kStreamBufferCount = 4;
constexpr size_t kStreamFramesPerBuffer = 4096;

Error audioError(int code, const std::string& message)
{
    return Error(SoundErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", message } }));
}

Expected<void> writeConfiguration(const std::string& text)
{
    std::string path = Paths::join(Paths::temporaryDirectory(), "openal-output.conf");
    // The variable is set only once the file is written, so a failed write never points the
    // library at a missing configuration.
    if (Expected<void> written = writeFileAtomically(path, std::string_view(text)); !written)
        return written.error();
    ::setenv("ALSOFT_CONF", path.c_str(), 1);
    return {};
}

// The null output chosen by openDefault() for want of a device (once per process: the
// library reads its configuration when the first device opens).
std::atomic<bool> s_nullOutputForMissingDevice { false };

bool isPlaybackDeviceName(const std::string& name)
{
    // "pcmC0D0p": card 0, device 0, playback ("c" is capture).
    return name.starts_with("pcmC") && name.ends_with('p') && name.find('D') != std::string::npos;
}

// Samples are 16-bit throughout, and every channel count other than 2 is handed over as mono.
ALenum formatFor(int channels)
{
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// Where devices record, once useWaveFile() chose it.
struct RecordingChoice {
    // Guards the path and the rate, which must be read as a pair. An empty path means no recording
    // was chosen.
    std::mutex lock;
    std::string path;
    int sampleRate = 0;
};

RecordingChoice& recordingChoice()
{
    static RecordingChoice choice;
    return choice;
}

// The music tracks playing, which a recording keeps fed when it mixes ahead of their feeders.
struct StreamingTracks {
    // Held while the tracks are pumped, so a track cannot finish its destructor while a recording
    // is using it.
    std::mutex lock;
    std::vector<MusicTrack*> tracks;
};

StreamingTracks& streamingTracks()
{
    static StreamingTracks tracks;
    return tracks;
}

// Writes the lowest byte first, whatever the machine's own order: 22050 is 0x5622, so four bytes
// become 22 56 00 00.
void putLittleEndian(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

// Writes the mix of a loopback device into a WAVE file (16-bit stereo) as the shared clock
// moves: a manual clock is heard at every advance, so sounds start where the game started
// them; the real clock is followed by a thread a few milliseconds behind.
class WaveRecording {
public:
    // Opening with "wb" empties an existing file at once, so callers check first whatever else
    // could refuse the recording.
    static Expected<std::unique_ptr<WaveRecording>> create(const std::string& path, int sampleRate)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return audioError(14, stringWithFormat("%@: the recording could not be written", path));
        return std::unique_ptr<WaveRecording>(new WaveRecording(file, sampleRate));
    }

    // Both sources of mixing are shut off before the file is closed: first the clock's callback,
    // then the follower thread. It also works when start() was never called, and then leaves a
    // header with no samples.
    ~WaveRecording()
    {
        m_listener.remove();
        {
            // Set under the lock so that the follower cannot test the flag, miss the wake and then
            // sleep.
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_follower.joinable())
            m_follower.join();
        std::lock_guard lock(m_lock);
        writeHeader();
        std::fclose(m_file);
    }

    // Mixes from now on, once `device` has its context.
    void start(ALCdevice* device, LPALCRENDERSAMPLESSOFT render)
    {
        m_device = device;
        m_render = render;
        ManualClock* manual = nullptr;
        // Registered before m_lock is taken, because clockMoved() takes that lock itself. A
        // callback arriving before m_manual is set mixes nothing.
        Clock& clock = ManualClock::sharedListening([this] { clockMoved(); }, m_listener, manual);
        std::lock_guard lock(m_lock);
        m_manual = manual;
        m_origin = clock.now();
        // Puts the 44 header bytes in place first, so the samples are appended after them.
        writeHeader();
        if (!manual)
            m_follower = std::thread([this] { followRealClock(); });
    }

private:
    // Music is topped up once per piece, so a piece is kept well below what a track has queued.
    static constexpr size_t kChunkFrames = 1024;
    // The loudest a sample may come out (about -1 dBFS), and how fast the limiter lets the
    // gain back up after a peak (a tenth of a second).
    static constexpr float kCeiling = 0.89f;
    static constexpr double kReleaseSeconds = 0.1;

    // m_release is the share of the missing gain recovered with each frame. At 22050 Hz it is 1 -
    // exp(-1/2205), about 0.00045.
    WaveRecording(std::FILE* file, int sampleRate)
        : m_file(file)
        , m_sampleRate(sampleRate)
        , m_release(float(1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate))))
    {
    }

    void clockMoved()
    {
        // Called one last time as the clock goes: there is nothing left to follow.
        if (m_listener.isClockGone())
            return;
        std::lock_guard lock(m_lock);
        // Null while start() is still registering, and for good with a real clock, where the
        // follower does the mixing.
        if (m_manual)
            mixUntil(m_manual->now());
    }

    void followRealClock()
    {
        // Held through each mix and given up only during the wait, which is when the destructor
        // can set m_stopping.
        std::unique_lock lock(m_lock);
        while (!m_stopping) {
            mixUntil(Clock::sharedNow());
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    // Under m_lock.
    void mixUntil(double time)
    {
        // The target is counted from the origin, not from the last call, so rounding errors do not
        // add up. At 22050 Hz, 0.1 seconds after the origin is 2205 frames, mixed as 1024, 1024
        // and 157. A time before the origin counts as zero, since a negative value has no unsigned
        // form.
        auto due = uint64_t(std::llround(std::max(0.0, (time - m_origin) * m_sampleRate)));
        while (m_framesWritten < due) {
            size_t frames = size_t(std::min<uint64_t>(kChunkFrames, due - m_framesWritten));
            {
                // Music is refilled between pieces, as its feeder would in real time.
                std::lock_guard tracks(streamingTracks().lock);
                for (MusicTrack* track : streamingTracks().tracks)
                    track->pumpStream();
            }
            m_mix.resize(frames * 2);
            m_render(m_device, m_mix.data(), ALCsizei(frames));
            m_samples.resize(frames * 2);
            for (size_t i = 0; i < frames; ++i) {
                float left = m_mix[2 * i], right = m_mix[2 * i + 1];
                // One gain serves both channels, so limiting does not shift the stereo image. It
                // drops at once and recovers slowly: with a gain of 1, a peak of 1.5 lowers it to
                // about 0.593 and that frame comes out at 0.89.
                float peak = std::max(std::fabs(left), std::fabs(right)) * m_gain;
                if (peak > kCeiling)
                    m_gain *= kCeiling / peak;
                m_samples[2 * i] = toSample(left * m_gain);
                m_samples[2 * i + 1] = toSample(right * m_gain);
                // Moves towards 1 without passing it, so the limiter never makes the mix louder
                // than it was.
                m_gain += (1.0f - m_gain) * m_release;
            }
            std::fwrite(m_samples.data(), sizeof(int16_t), m_samples.size(), m_file);
            m_framesWritten += frames;
        }
        // The header is kept true as the file grows, so a game that is killed leaves a
        // recording that plays.
        writeHeader();
    }

    // The clamp keeps the product within 16 bits: 1.0 gives 32767 and -1.0 gives -32767.
    static int16_t toSample(float value) { return int16_t(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f)); }

    // Under m_lock.
    void writeHeader()
    {
        constexpr uint32_t kChannels = 2, kBytesPerSample = 2;
        // Capped so that 36 + dataBytes still fits the 32-bit size field. 2205 frames give 8820
        // data bytes and a RIFF size of 8856.
        uint64_t dataBytes = std::min<uint64_t>(m_framesWritten * kChannels * kBytesPerSample, 0xFFFFFFFFu - 36);
        unsigned char header[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
        putLittleEndian(header + 4, uint32_t(36 + dataBytes), 4);
        putLittleEndian(header + 16, 16, 4);
        putLittleEndian(header + 20, 1, 2); // PCM
        putLittleEndian(header + 22, kChannels, 2);
        putLittleEndian(header + 24, uint32_t(m_sampleRate), 4);
        putLittleEndian(header + 28, uint32_t(m_sampleRate) * kChannels * kBytesPerSample, 4);
        putLittleEndian(header + 32, kChannels * kBytesPerSample, 2);
        putLittleEndian(header + 34, 8 * kBytesPerSample, 2);
        std::memcpy(header + 36, "data", 4);
        putLittleEndian(header + 40, uint32_t(dataBytes), 4);
        // Rewrites the header in place, then returns to the end so the next samples are appended.
        // The flush hands the bytes to the system, where they outlast the process.
        std::fseek(m_file, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof(header), m_file);
        std::fseek(m_file, 0, SEEK_END);
        std::fflush(m_file);
    }

    // Guards the file, the mixing state and m_stopping, shared by the clock's callback, the
    // follower and the destructor.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::FILE* m_file;
    int m_sampleRate;
    float m_release;
    ALCdevice* m_device = nullptr;
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
    ManualClock* m_manual = nullptr;
    ManualClock::AdvanceListener m_listener;
    std::thread m_follower;
    bool m_stopping = false;
    // The clock time of frame 0. Together with m_framesWritten it tells how far the file has
    // caught up with the clock.
    double m_origin = 0;
    uint64_t m_framesWritten = 0;
    float m_gain = 1.0f;
    // Interleaved left and right samples, kept between calls so that each piece need not allocate
    // anew.
    std::vector<float> m_mix;
    std::vector<int16_t> m_samples;
};

// Only stores the choice; the file is opened by a later openDefault(), so an unwritable path is
// reported there.
Expected<void> AudioOutput::useWaveFile(const std::string& path, int sampleRate)
{
    if (sampleRate < 8000 || sampleRate > 192000)
        return audioError(15, "a recording's sample rate is 8000 to 192000");
    RecordingChoice& choice = recordingChoice();
    std::lock_guard lock(choice.lock);
    choice.path = path;
    choice.sampleRate = sampleRate;
    return {};
}

Expected<void> AudioOutput::useNullOutput()
{
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    return writeConfiguration("[general]\ndrivers = null\n");
}

// An unset variable is no error, but an unknown value is. "wave:out.wav" records into "out.wav",
// while a bare "wave:" is refused because an empty path would mean no recording.
Expected<void> AudioOutput::configureFromEnvironment()
{
    std::optional<std::string> setting = Settings::text("QUILLVALE_AUDIO_OUTPUT");
    if (!setting)
        return {};
    const std::string& value = *setting;
    if (value == "null")
        return useNullOutput();
    if (value.starts_with("wave:") && value.size() > 5)
        return useWaveFile(value.substr(5));
    return audioError(10, "QUILLVALE_AUDIO_OUTPUT is \"null\" or \"wave:<path>\"");
}

AudioOutput::SystemPlaces AudioOutput::SystemPlaces::current()
{
    SystemPlaces places;
    places.deviceFolder = "/dev/snd";
    places.ossDevice = "/dev/dsp";
    places.alsaConfigurations.push_back("/etc/asound.conf");
    if (const char* home = std::getenv("HOME"); home && *home)
        places.alsaConfigurations.push_back(Paths::join(home, ".asoundrc"));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset. For user 1000 without XDG_RUNTIME_DIR, the socket looked
    // for is /run/user/1000/pulse/native.
    std::string runtimeFolder = runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(::getuid());
    places.soundServerSocket = Paths::join(Paths::join(runtimeFolder, "pulse"), "native");
    const char* server = std::getenv("PULSE_SERVER");
    places.soundServerNamed = server && *server;
    return places;
}

bool AudioOutput::systemHasSoundOutput(const SystemPlaces& places)
{
    // With an error code the filesystem calls do not throw for a missing or unreadable place,
    // which then counts as absent.
    std::error_code error;
    if (places.soundServerNamed || std::filesystem::exists(places.soundServerSocket, error)
        || std::filesystem::exists(places.ossDevice, error))
        return true;
    for (const std::string& configuration : places.alsaConfigurations) {
        if (std::filesystem::exists(configuration, error))
            return true;
    }
    // If the folder cannot be opened, error is set and the loop does not run.
    for (std::filesystem::directory_iterator entry(places.deviceFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (isPlaybackDeviceName(entry->path().filename().string()))
            return true;
    }
    return false;
}

// Also true after useNullOutput(), since that sets the variables tested here.
bool AudioOutput::outputChosen()
{
    {
        RecordingChoice& choice = recordingChoice();
        std::lock_guard lock(choice.lock);
        if (!choice.path.empty())
            return true;
    }
    return std::getenv("ALSOFT_DRIVERS") || std::getenv("ALSOFT_CONF");
}

namespace {

// A loopback device: it mixes only when asked, for a recording.
Expected<Ref<AudioDevice>> openRecording(const std::string& path, int sampleRate)
{
    // Looked up with a null device, because these entry points are needed before any device is
    // open.
    auto openLoopback
        = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !openLoopback || !formatSupported || !render)
        return audioError(16, "this OpenAL cannot mix into a recording");
    ALCdevice* device = openLoopback(nullptr);
    if (!device)
        return audioError(11, "no audio output device could be opened");
    // Checked before the file is created, so an unsupported rate leaves an existing recording
    // untouched.
    if (!formatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return audioError(16, "this OpenAL cannot mix into a recording");
    }
    Expected<std::unique_ptr<WaveRecording>> recording = WaveRecording::create(path, sampleRate);
    if (!recording) {
        alcCloseDevice(device);
        return recording.error();
    }
    // Has to match what WaveRecording reads: two floats per frame at the file's own rate. The list
    // ends with 0.
    const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, sampleRate, 0 };
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        return audioError(12, "no audio context could be made");
    }
    (*recording)->start(device, render);
    // The device takes over the recording along with the context, so it can stop the mixing before
    // closing either.
    return makeRef<AudioDevice>(device, context, std::move(*recording));
}

} // namespace

bool AudioDevice::hasCurrentContext()
{
    return alcGetCurrentContext() != nullptr;
}

Expected<Ref<AudioDevice>> AudioDevice::openDefault()
{
    {
        RecordingChoice& choice = recordingChoice();
        std::unique_lock lock(choice.lock);
        if (!choice.path.empty()) {
            std::string path = choice.path;
            int sampleRate = choice.sampleRate;
            // Path and rate are copied first, so the choice is not locked while the device opens.
            lock.unlock();
            return openRecording(path, sampleRate);
        }
    }
    // Without a device the library would try one anyway, and it and the sound system's
    // own library would print their failures; the game would then run with no device at
    // all. The null output instead plays everything silently.
    if (!AudioOutput::outputChosen() && !AudioOutput::systemHasSoundOutput() && AudioOutput::useNullOutput())
        s_nullOutputForMissingDevice = true;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return audioError(11, "no audio output device could be opened");
    // Sounds that overlap are limited, not clipped.
    const ALCint limited[] = { ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0 };
    // The attribute is passed only where the extension exists; otherwise the context gets the
    // library's defaults.
    bool canLimit = alcIsExtensionPresent(device, "ALC_SOFT_output_limiter");
    ALCcontext* context = alcCreateContext(device, canLimit ? limited : nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        return audioError(12, "no audio context could be made");
    }
    return makeRef<AudioDevice>(device, context, s_nullOutputForMissingDevice.load());
}

AudioDevice::AudioDevice(void* device, void* context, bool standsInForMissingDevice)
    : m_device(device)
    , m_context(context)
    , m_standsInForMissingDevice(standsInForMissingDevice)
{
}

AudioDevice::AudioDevice(void* device, void* context, std::unique_ptr<WaveRecording> recording)
    : m_device(device)
    , m_context(context)
    , m_standsInForMissingDevice(false)
    , m_recording(std::move(recording))
{
}

// The recording goes first, since its thread or clock callback renders from this device. The
// context is then released as current before it is destroyed, and the device is closed last.
AudioDevice::~AudioDevice()
{
    m_recording.reset();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(m_context));
    alcCloseDevice(static_cast<ALCdevice*>(m_device));
}

void AudioDevice::setListenerGain(float gain)
{
    m_listenerGain = gain;
    applyListener();
}

void AudioDevice::setListenerMuted(bool muted)
{
    m_listenerMuted = muted;
    applyListener();
}

// Gain and muting are kept apart, so a gain set while muted stays silent and takes effect on
// unmuting. It acts on the current context's listener.
void AudioDevice::applyListener()
{
    alListenerf(AL_GAIN, m_listenerMuted ? 0.0f : m_listenerGain);
}

Expected<Ref<SoundBuffer>> SoundBuffer::loadFile(const std::string& path)
{
    Expected<DecodedSound> sound = decodeSoundFile(path);
    if (!sound)
        return sound.error();
    ALuint buffer = 0;
    // Clears any older error, so the check below speaks only for this buffer.
    alGetError();
    alGenBuffers(1, &buffer);
    size_t bytes = sound->samples.size() * sizeof(int16_t);
    alBufferData(buffer, formatFor(sound->channels), sound->samples.data(), ALsizei(bytes), sound->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return audioError(13, stringWithFormat("%@: the sound could not be given to the output", path));
    }
    // alBufferData has copied the samples, so the decoded sound can go. 11025 frames at 22050 Hz
    // last 0.5 seconds.
    return makeRef<SoundBuffer>(buffer, bytes, double(sound->frames()) / sound->sampleRate);
}

SoundBuffer::SoundBuffer(uint32_t buffer, size_t sizeInBytes, double duration)
    : m_buffer(buffer)
    , m_sizeInBytes(sizeInBytes)
    , m_duration(duration)
{
}

// OpenAL refuses to delete a buffer still attached to a source, which is why SoundChannel holds a
// reference to what it plays.
SoundBuffer::~SoundBuffer()
{
    alDeleteBuffers(1, &m_buffer);
}

// Carries the source's id without owning it: the SoundChannel makes and deletes the source.
PlayingSound::PlayingSound(uint32_t source)
    : m_source(source)
{
}

void PlayingSound::stop()
{
    alSourceStop(m_source);
}

// A paused sound counts as playing because it can resume. If the query fails, the initial value
// makes the answer false.
bool PlayingSound::isPlaying() const
{
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

SoundChannel::SoundChannel(int sourceCount)
{
    for (int i = 0; i < sourceCount; ++i) {
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        // Sources are limited, so the channel settles for those it got, possibly none, and play()
        // then returns none.
        if (alGetError() != AL_NO_ERROR)
            break;
        // Positions are relative to the listener, so pan works as a plain left-right offset.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        m_sources.push_back(source);
    }
    m_playing.resize(m_sources.size());
}

SoundChannel::~SoundChannel()
{
    for (ALuint source : m_sources) {
        // Stopped and detached here, before the members are destroyed, so that buffers released
        // with m_playing are free to be deleted.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    if (!m_sources.empty())
        alDeleteSources(ALsizei(m_sources.size()), m_sources.data());
}

// Takes the first source that is neither playing nor paused. Nothing is cut off to make room.
Ref<PlayingSound> SoundChannel::play(const SoundBuffer& buffer, float gain, float pitch, float pan, bool loop)
{
    for (size_t i = 0; i < m_sources.size(); ++i) {
        ALint state = AL_STOPPED;
        alGetSourcei(m_sources[i], AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING || state == AL_PAUSED)
            continue;
        ALuint source = m_sources[i];
        alSourcei(source, AL_BUFFER, ALint(buffer.bufferId()));
        // Comes after the new buffer is attached: dropping the old reference may delete the old
        // buffer, which must no longer be on the source.
        m_playing[i] = Ref<SoundBuffer>(const_cast<SoundBuffer*>(&buffer));
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_PITCH, pitch);
        alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcePlay(source);
        // Started and then paused, because setPaused(false) resumes only sources in the paused
        // state.
        if (m_paused)
            alSourcePause(source);
        return makeRef<PlayingSound>(source);
    }
    return {};
}

void SoundChannel::setPaused(bool paused)
{
    m_paused = paused;
    for (ALuint source : m_sources) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // Finished sources are left alone in both directions; playing them here would repeat old
        // sounds.
        if (paused && state == AL_PLAYING)
            alSourcePause(source);
        else if (!paused && state == AL_PAUSED)
            alSourcePlay(source);
    }
}

MusicTrack::MusicTrack()
{
    alGenSources(1, &m_source);
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    m_buffers.resize(kStreamBufferCount);
    alGenBuffers(ALsizei(m_buffers.size()), m_buffers.data());
    // Registered last, when the source and buffers exist, as a recording may pump the track from
    // another thread at once.
    std::lock_guard lock(streamingTracks().lock);
    streamingTracks().tracks.push_back(this);
}

MusicTrack::~MusicTrack()
{
    {
        // Leaves the list first, so no recording can reach the track while it is being taken
        // apart.
        std::lock_guard lock(streamingTracks().lock);
        std::erase(streamingTracks().tracks, this);
    }
    stop();
    alDeleteSources(1, &m_source);
    alDeleteBuffers(ALsizei(m_buffers.size()), m_buffers.data());
}

Expected<void> MusicTrack::preloadFile(const std::string& path)
{
    // Opened before stop(), so a file that cannot be opened leaves the current music playing.
    Expected<Ref<SoundStream>> stream = SoundStream::open(path);
    if (!stream)
        return stream.error();
    stop();
    std::lock_guard lock(m_lock);
    m_stream = *stream;
    return {};
}

void MusicTrack::preloadStream(Ref<SoundStream> stream)
{
    // Called without m_lock, since it waits for the feeder, which may itself be waiting for that
    // lock.
    stop();
    std::lock_guard lock(m_lock);
    m_stream = std::move(stream);
}

// Starts from the beginning each time. Returns false when there is no stream, it cannot rewind or
// it gives no samples.
bool MusicTrack::play()
{
    stop();
    {
        std::lock_guard lock(m_lock);
        if (!m_stream || !m_stream->rewind())
            return false;
        m_loopsLeft = m_loops;
        // A short track may need fewer than four buffers: 5000 frames without loops fill one with
        // 4096 and one with 904, and the third finds nothing.
        size_t queued = 0;
        for (ALuint buffer : m_buffers) {
            if (!fill(buffer))
                break;
            alSourceQueueBuffers(m_source, 1, &buffer);
            ++queued;
        }
        if (queued == 0)
            return false;
    }
    applyGain();
    {
        // Taken after m_lock was released, because pumpStream() takes the two in the opposite
        // order.
        std::lock_guard pumping(m_pumpLock);
        m_streaming = true;
        m_streamEnded = false;
        alSourcePlay(m_source);
        if (m_paused)
            alSourcePause(m_source);
    }
    // Cleared before the thread starts, or feed() would end at once. m_playing is set before it
    // too, so that a quick end is not overwritten.
    m_stopRequested = false;
    m_playing = true;
    m_feeder = std::thread([this] { feed(); });
    return true;
}

bool MusicTrack::playFile(const std::string& path, int loops)
{
    if (!preloadFile(path))
        return false;
    m_loops = loops;
    return play();
}

// The feeder is joined before the pump lock is taken, because it needs that lock to finish its
// step. A recording may still pump, so the queue is cleared under the lock.
void MusicTrack::stop()
{
    m_stopRequested = true;
    joinFeeder();
    {
        std::lock_guard pumping(m_pumpLock);
        m_streaming = false;
        alSourceStop(m_source);
        // Detaches all queued buffers, which the next play() fills again.
        alSourcei(m_source, AL_BUFFER, 0);
    }
    m_playing = false;
}

// A feeder that ended by itself must still be joined, since assigning over a joinable std::thread
// ends the process.
void MusicTrack::joinFeeder()
{
    if (m_feeder.joinable())
        m_feeder.join();
}

void MusicTrack::setPaused(bool paused)
{
    // Remembered even when nothing plays; play() then starts the track paused.
    m_paused = paused;
    if (!m_playing)
        return;
    if (paused)
        alSourcePause(m_source);
    else
        alSourcePlay(m_source);
}

void MusicTrack::setMuted(bool muted)
{
    m_muted = muted;
    applyGain();
}

void MusicTrack::setGain(float gain)
{
    m_gain = gain;
    applyGain();
}

void MusicTrack::applyGain()
{
    alSourcef(m_source, AL_GAIN, m_muted ? 0.0f : m_gain);
}

// Refills one buffer from the stream, starting over while loops are left. Under m_lock.
bool MusicTrack::fill(uint32_t buffer)
{
    // Sized for a whole buffer, though only the frames read are handed over. With one loop left, a
    // 3000-frame stream gives 3000 frames, rewinds and gives 1096 more, so the loop has no gap.
    std::vector<int16_t> samples(kStreamFramesPerBuffer * size_t(m_stream->channels()));
    size_t frames = 0;
    // Bounded: a stream that gives nothing even after a rewind ends the track.
    for (int rewinds = 0; frames < kStreamFramesPerBuffer && rewinds < 2;) {
        size_t read
            = m_stream->read(samples.data() + frames * size_t(m_stream->channels()), kStreamFramesPerBuffer - frames);
        frames += read;
        if (read > 0)
            rewinds = 0;
        if (frames < kStreamFramesPerBuffer) {
            if (m_loopsLeft == 0 || !m_stream->rewind())
                break;
            // -1 is never counted down, so it loops without end.
            if (m_loopsLeft > 0)
                --m_loopsLeft;
            ++rewinds;
        }
    }
    if (frames == 0)
        return false;
    alBufferData(buffer, formatFor(m_stream->channels()), samples.data(),
        ALsizei(frames * size_t(m_stream->channels()) * sizeof(int16_t)), m_stream->sampleRate());
    return true;
}

// The feeder and a recording both come here; the pump lock lets one at a time touch the queue.
bool MusicTrack::pumpStream()
{
    std::lock_guard pumping(m_pumpLock);
    if (!m_streaming)
        return false;
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    // Once the stream has ended, played buffers stay attached until stop() clears them.
    for (; processed > 0 && !m_streamEnded; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        std::lock_guard lock(m_lock);
        if (fill(buffer))
            alSourceQueueBuffers(m_source, 1, &buffer);
        else
            m_streamEnded = true;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    // OpenAL stops a source that runs out of buffers, so stopped can mean finished or merely late.
    // It is finished if the stream ended or nothing is queued.
    if (state == AL_STOPPED) {
        ALint queued = 0;
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        if (m_streamEnded || queued == 0) {
            m_streaming = false;
            return false;
        }
        alSourcePlay(m_source); // fell behind: carry on with what is queued
    }
    return true;
}

void MusicTrack::feed()
{
    while (!m_stopRequested && pumpStream())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reached at the natural end as well as after stop(), so isPlaying() turns false without
    // anyone calling stop().
    m_playing = false;
}

} // namespace platform::audio
