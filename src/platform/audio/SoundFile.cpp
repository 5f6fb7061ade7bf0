/*
 * Recognises sound files by their leading bytes, then decodes or streams them through libsndfile,
 * and writes decoded samples back out. Whole-file decoding and streaming share one entry,
 * openForReading, which sniffs the container, refuses what cannot be decoded, opens the handle and
 * limits the channel count. Whole-file decoding closes that handle before it returns, while a
 * SoundStream takes it over and closes it in its destructor. A stream can instead draw on a
 * callback, and whether m_pull is set decides which path read() and rewind() take.
 */
#include "platform/audio/SoundFile.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sndfile.h>

namespace platform::audio {

namespace {

Error soundError(int code, const std::string& message)
{
    return Error(SoundErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", message } }));
}

// The size test runs before the comparison, so a short or empty head gives false instead of a read
// past its end: "WAVE" at offset 8 needs at least 12 bytes.
bool startsWith(std::span<const uint8_t> bytes, size_t offset, const char* magic)
{
    size_t length = std::strlen(magic);
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, magic, length) == 0;
}

// Reads the first bytes of a file to recognise it.
Expected<SoundFormat> sniffFile(const std::string& path)
{
    // Streamed by the decoder from here on: only a regular file of a bounded size.
    QV_TRY(regularFileSize(path, kMaxContentFileBytes));
    // The deleter closes the file on each way out of the function; unique_ptr does not call it for
    // a null pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return fileError(errno, path, "open");
    uint8_t head[16] = {};
    // A file shorter than 16 bytes gives a short count, and the span covers just those bytes, so
    // the zero padding is not compared.
    size_t read = std::fread(head, 1, sizeof head, file.get());
    return sniffSoundFormat(std::span<const uint8_t>(head, read));
}

// On success the caller owns the handle and must close it or pass it on. On an error no handle is
// left open, and the contents of info are not to be used.
Expected<SNDFILE*> openForReading(const std::string& path, SF_INFO& info)
{
    Expected<SoundFormat> format = sniffFile(path);
    if (!format)
        return format.error();
    if (!canDecode(*format)) {
        return soundError(1, stringWithFormat("%@: %s data cannot be decoded", path, soundFormatName(*format)));
    }
    // libsndfile expects the format field to be zero when a file is opened for reading, and the
    // callers pass an uninitialised struct.
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return soundError(2, stringWithFormat("%@: %s", path, sf_strerror(nullptr)));
    // Callers size buffers and compute frame counts from these fields, so odd values are refused
    // here, once for both decoding and streaming.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        sf_close(file);
        return soundError(
            3, stringWithFormat("%@: %d channels at %d Hz are not played", path, info.channels, info.samplerate));
    }
    return file;
}

} // namespace

// RIFF and FORM are general wrappers, so the kind at offset 8 has to match too. In an MP4 file the
// first four bytes are a box size, hence the tag at offset 4. Twelve bytes are enough for each of
// these tests.
SoundFormat sniffSoundFormat(std::span<const uint8_t> head)
{
    if (startsWith(head, 0, "caff"))
        return SoundFormat::CAF;
    if (startsWith(head, 0, "RIFF") && startsWith(head, 8, "WAVE"))
        return SoundFormat::WAVE;
    if (startsWith(head, 0, "FORM") && (startsWith(head, 8, "AIFF") || startsWith(head, 8, "AIFC")))
        return SoundFormat::AIFF;
    if (startsWith(head, 0, "OggS"))
        return SoundFormat::Ogg;
    if (startsWith(head, 0, "fLaC"))
        return SoundFormat::FLAC;
    if (startsWith(head, 4, "ftyp"))
        return SoundFormat::MP4;
    return SoundFormat::Unknown;
}

const char* soundFormatName(SoundFormat format)
{
    switch (format) {
    case SoundFormat::CAF:
        return "CAF";
    case SoundFormat::WAVE:
        return "WAVE";
    case SoundFormat::AIFF:
        return "AIFF";
    case SoundFormat::Ogg:
        return "Ogg";
    case SoundFormat::FLAC:
        return "FLAC";
    case SoundFormat::MP4:
        return "MP4";
    case SoundFormat::Unknown:
        break;
    }
    return "unrecognised";
}

// This judges the container alone: an Ogg file passes whatever codec it holds, and sf_open may
// still refuse it.
bool canDecode(SoundFormat format)
{
    return format != SoundFormat::Unknown && format != SoundFormat::MP4;
}

Expected<DecodedSound> decodeSoundFile(const std::string& path)
{
    SF_INFO info;
    Expected<SNDFILE*> opened = openForReading(path, info);
    if (!opened)
        return opened.error();
    SNDFILE* file = *opened;
    // The frame count comes from the file, so it is checked before any memory is reserved. The
    // sign is tested first because a negative count would turn huge in the cast. The limit is
    // 28,800,000 frames, which in stereo is 57,600,000 samples or about 115 MB.
    if (info.frames < 0 || size_t(info.frames) > kMaxDecodedFrames) {
        sf_close(file);
        return soundError(4, stringWithFormat("%@: too long to keep in memory", path));
    }
    DecodedSound sound;
    sound.channels = info.channels;
    sound.sampleRate = info.samplerate;
    sound.samples.resize(size_t(info.frames) * size_t(info.channels));
    // The readf call counts frames, not samples, so the buffer must hold frames times channels
    // values.
    sf_count_t read = sf_readf_short(file, sound.samples.data(), info.frames);
    sf_close(file);
    if (read <= 0)
        return soundError(5, stringWithFormat("%@: no samples could be decoded", path));
    // The file may deliver fewer frames than it announced. Trimming keeps frames() true: a stereo
    // file that announces 1000 frames and yields 900 goes from 2000 samples to 1800.
    sound.samples.resize(size_t(read) * size_t(info.channels));
    return sound;
}

Expected<void> writeSoundFile(const std::string& path, const DecodedSound& sound, SoundContainer container)
{
    SF_INFO info {};
    info.channels = sound.channels;
    info.samplerate = sound.sampleRate;
    info.format = container == SoundContainer::CAFLinearPCM ? (SF_FORMAT_CAF | SF_FORMAT_PCM_16)
                                                            : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // Checked before sf_open, because opening for writing creates or truncates the file at path.
    if (!sf_format_check(&info))
        return soundError(6, stringWithFormat("%@: this container cannot be written here", path));
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return soundError(7, stringWithFormat("%@: %s", path, sf_strerror(nullptr)));
    sf_count_t frames = sf_count_t(sound.frames());
    sf_count_t written = sf_writef_short(file, sound.samples.data(), frames);
    sf_close(file);
    if (written != frames)
        return soundError(8, stringWithFormat("%@: only part of the sound was written", path));
    return {};
}

Expected<Ref<SoundStream>> SoundStream::open(const std::string& path)
{
    SF_INFO info;
    Expected<SNDFILE*> opened = openForReading(path, info);
    if (!opened)
        return opened.error();
    // From here the stream owns the handle, and its destructor closes it.
    return makeRef<SoundStream>(*opened, info.channels, info.samplerate);
}

SoundStream::SoundStream(void* file, int channels, int sampleRate)
    : m_file(file)
    , m_channels(channels)
    , m_sampleRate(sampleRate)
{
}

Expected<Ref<SoundStream>> SoundStream::fromSource(int channels, int sampleRate, Pull pull)
{
    // An empty pull is refused because m_pull also marks the kind of stream: without it, read()
    // would turn to a file handle that is null.
    if (channels < 1 || channels > 2 || sampleRate < 8000 || sampleRate > 192000 || !pull)
        return soundError(3, "a made sound has one or two channels at 8000 to 192000 frames a second");
    return makeRef<SoundStream>(std::move(pull), channels, sampleRate);
}

SoundStream::SoundStream(Pull pull, int channels, int sampleRate)
    : m_pull(std::move(pull))
    , m_channels(channels)
    , m_sampleRate(sampleRate)
{
}

SoundStream::~SoundStream()
{
    if (m_file)
        sf_close(static_cast<SNDFILE*>(m_file));
}

size_t SoundStream::read(int16_t* out, size_t frames)
{
    if (m_pull) {
        // Set even when the callback then gives no frames, since any call may have moved the
        // source on.
        m_pulled = true;
        // The result is capped, so a callback that reports more than it was asked for cannot make
        // the caller read past its buffer.
        return std::min(frames, m_pull(out, frames));
    }
    sf_count_t read = sf_readf_short(static_cast<SNDFILE*>(m_file), out, sf_count_t(frames));
    return read > 0 ? size_t(read) : 0;
}

bool SoundStream::rewind()
{
    // A callback cannot be wound back, so the answer is true just while it has not been called and
    // the stream still stands at its start.
    if (m_pull)
        return !m_pulled;
    // sf_seek returns the new position, so 0 means success and -1 a failed seek.
    return sf_seek(static_cast<SNDFILE*>(m_file), 0, SEEK_SET) == 0;
}

} // namespace platform::audio
