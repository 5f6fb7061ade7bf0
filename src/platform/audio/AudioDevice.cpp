#include "platform/audio/AudioDevice.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace platform::audio {

namespace {

constexpr size_t kStreamBufferCount = 4;
constexpr size_t kStreamFramesPerBuffer = 4096;

Error audioError(int code, const std::string& message)
{
    return Error(SoundErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", message } }));
}

Expected<void> writeConfiguration(const std::string& text)
{
    std::string path = Paths::join(Paths::temporaryDirectory(), "openal-output.conf");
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

ALenum formatFor(int channels)
{
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

} // namespace

Expected<void> AudioOutput::useWaveFile(const std::string& path, int sampleRate)
{
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    return writeConfiguration(stringWithFormat(
        "[general]\ndrivers = wave\nfrequency = %d\nchannels = stereo\nsample-type = int16\n[wave]\nfile = %@\n",
        sampleRate, path));
}

Expected<void> AudioOutput::useNullOutput()
{
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    return writeConfiguration("[general]\ndrivers = null\n");
}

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
    std::string runtimeFolder = runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(::getuid());
    places.soundServerSocket = Paths::join(Paths::join(runtimeFolder, "pulse"), "native");
    const char* server = std::getenv("PULSE_SERVER");
    places.soundServerNamed = server && *server;
    return places;
}

bool AudioOutput::systemHasSoundOutput(const SystemPlaces& places)
{
    std::error_code error;
    if (places.soundServerNamed || std::filesystem::exists(places.soundServerSocket, error)
        || std::filesystem::exists(places.ossDevice, error))
        return true;
    for (const std::string& configuration : places.alsaConfigurations) {
        if (std::filesystem::exists(configuration, error))
            return true;
    }
    for (std::filesystem::directory_iterator entry(places.deviceFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (isPlaybackDeviceName(entry->path().filename().string()))
            return true;
    }
    return false;
}

bool AudioOutput::outputChosen()
{
    return std::getenv("ALSOFT_DRIVERS") || std::getenv("ALSOFT_CONF");
}

Expected<Ref<AudioDevice>> AudioDevice::openDefault()
{
    // Without a device the library would try one anyway, and it and the sound system's
    // own library would print their failures; the game would then run with no device at
    // all. The null output instead plays everything silently.
    if (!AudioOutput::outputChosen() && !AudioOutput::systemHasSoundOutput() && AudioOutput::useNullOutput())
        s_nullOutputForMissingDevice = true;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return audioError(11, "no audio output device could be opened");
    ALCcontext* context = alcCreateContext(device, nullptr);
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

AudioDevice::~AudioDevice()
{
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
    alGetError();
    alGenBuffers(1, &buffer);
    size_t bytes = sound->samples.size() * sizeof(int16_t);
    alBufferData(buffer, formatFor(sound->channels), sound->samples.data(), ALsizei(bytes), sound->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return audioError(13, stringWithFormat("%@: the sound could not be given to the output", path));
    }
    return makeRef<SoundBuffer>(buffer, bytes, double(sound->frames()) / sound->sampleRate);
}

SoundBuffer::SoundBuffer(uint32_t buffer, size_t sizeInBytes, double duration)
    : m_buffer(buffer)
    , m_sizeInBytes(sizeInBytes)
    , m_duration(duration)
{
}

SoundBuffer::~SoundBuffer()
{
    alDeleteBuffers(1, &m_buffer);
}

PlayingSound::PlayingSound(uint32_t source)
    : m_source(source)
{
}

void PlayingSound::stop()
{
    alSourceStop(m_source);
}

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
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        m_sources.push_back(source);
    }
    m_playing.resize(m_sources.size());
}

SoundChannel::~SoundChannel()
{
    for (ALuint source : m_sources) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }
    if (!m_sources.empty())
        alDeleteSources(ALsizei(m_sources.size()), m_sources.data());
}

Ref<PlayingSound> SoundChannel::play(const SoundBuffer& buffer, float gain, float pitch, float pan, bool loop)
{
    for (size_t i = 0; i < m_sources.size(); ++i) {
        ALint state = AL_STOPPED;
        alGetSourcei(m_sources[i], AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING || state == AL_PAUSED)
            continue;
        ALuint source = m_sources[i];
        alSourcei(source, AL_BUFFER, ALint(buffer.bufferId()));
        m_playing[i] = Ref<SoundBuffer>(const_cast<SoundBuffer*>(&buffer));
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_PITCH, pitch);
        alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcePlay(source);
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
}

MusicTrack::~MusicTrack()
{
    stop();
    alDeleteSources(1, &m_source);
    alDeleteBuffers(ALsizei(m_buffers.size()), m_buffers.data());
}

Expected<void> MusicTrack::preloadFile(const std::string& path)
{
    Expected<Ref<SoundStream>> stream = SoundStream::open(path);
    if (!stream)
        return stream.error();
    stop();
    std::lock_guard lock(m_lock);
    m_stream = *stream;
    return {};
}

bool MusicTrack::play()
{
    stop();
    {
        std::lock_guard lock(m_lock);
        if (!m_stream || !m_stream->rewind())
            return false;
        m_loopsLeft = m_loops;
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
    alSourcePlay(m_source);
    if (m_paused)
        alSourcePause(m_source);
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

void MusicTrack::stop()
{
    m_stopRequested = true;
    joinFeeder();
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    m_playing = false;
}

void MusicTrack::joinFeeder()
{
    if (m_feeder.joinable())
        m_feeder.join();
}

void MusicTrack::setPaused(bool paused)
{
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

void MusicTrack::feed()
{
    bool ended = false;
    while (!m_stopRequested) {
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && !ended; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            std::lock_guard lock(m_lock);
            if (fill(buffer))
                alSourceQueueBuffers(m_source, 1, &buffer);
            else
                ended = true;
        }
        ALint state = AL_STOPPED;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            ALint queued = 0;
            alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
            if (ended || queued == 0)
                break;
            alSourcePlay(m_source); // fell behind: carry on with what is queued
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_playing = false;
}

} // namespace platform::audio
