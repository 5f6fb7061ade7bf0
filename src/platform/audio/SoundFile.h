#pragma once

// Sound files recognised by their bytes (never by their names) and decoded whole to
// 16-bit PCM with libsndfile, or opened for streaming.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform::audio {

inline constexpr const char* SoundErrorDomain = "SoundErrorDomain";

enum class SoundFormat { Unknown, CAF, WAVE, AIFF, Ogg, FLAC, MP4 };

// The container the bytes begin with.
SoundFormat sniffSoundFormat(std::span<const uint8_t> head);
const char* soundFormatName(SoundFormat format);
// Whether the decoder reads the container (MP4/AAC it does not).
bool canDecode(SoundFormat format);

struct DecodedSound {
    std::vector<int16_t> samples; // interleaved
    int channels = 0; // 1 or 2
    int sampleRate = 0;
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// Decodes a whole file. Refused: unknown or undecodable containers, more than two
// channels, more than kMaxDecodedFrames frames.
inline constexpr size_t kMaxDecodedFrames = size_t(48000) * 600;
Expected<DecodedSound> decodeSoundFile(const std::string& path);

// Writes samples as a file: CAF with 16-bit linear PCM, or Ogg Vorbis (compressed,
// for music). Used by the tool that makes the sample pack's sounds.
enum class SoundContainer { CAFLinearPCM, OggVorbis };
Expected<void> writeSoundFile(const std::string& path, const DecodedSound& sound, SoundContainer container);

// A file opened for reading in pieces (music), or sound made as it is read (a movie's
// soundtrack: `pull` gives up to `frames` interleaved 16-bit frames, 0 at its end; such a
// stream rewinds only while nothing has been read). Read by one thread at a time.
class SoundStream : public Object {
public:
    using Pull = std::function<size_t(int16_t* out, size_t frames)>;
    static Expected<Ref<SoundStream>> open(const std::string& path);
    // One or two channels at 8000 to 192000 frames a second.
    static Expected<Ref<SoundStream>> fromSource(int channels, int sampleRate, Pull pull);
    ~SoundStream() override;

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    // Up to `frames` frames into `out`; 0 at the end.
    size_t read(int16_t* out, size_t frames);
    bool rewind();

    explicit SoundStream(void* file, int channels, int sampleRate);
    SoundStream(Pull pull, int channels, int sampleRate);

private:
    void* m_file = nullptr; // SNDFILE
    Pull m_pull;
    bool m_pulled = false;
    int m_channels;
    int m_sampleRate;
};

} // namespace platform::audio
