/*
 * Plays back a movie file through FFmpeg as timed RGBA pictures and 16-bit stereo sound. The file
 * is opened twice, once per stream, so pictures and sound advance independently. Pictures are
 * decoded on a thread begun by start, which fills a bounded queue under m_lock; pictureAt empties
 * the queue from the caller's side, and m_changed wakes whichever side is waiting. Sound has no
 * thread: readSound decodes on demand under its own lock. The first failure is kept as text, and
 * pictures queued before it can still be taken.
 */
#include "platform/ui/MovieDecoder.h"

#include "platform/foundation/Format.h"

#include "platform/ui/MovieLibraries.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

// How long a caller in virtual time waits for the decoder before taking the movie as damaged.
constexpr auto kLongestWait = std::chrono::seconds(10);
// Packets the decoder may refuse in a row before the stream counts as damaged.
constexpr int kMostBadPackets = 64;
// A gap between two pictures longer than this is damage in their times: the picture
// shows one step after the one before it instead.
constexpr double kLongestGap = 5;
// Longer than any movie the game plays; a file that says more is not believed.
constexpr double kLongestDuration = 4 * 3600;
// A sound frame with more samples than this is damage.
constexpr int kMostSoundSamples = 1 << 20;

Error movieError(int code, const std::string& message)
{
    return Error(MovieErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", message } }));
}

// The buffer has the size FFmpeg defines for its messages. av_strerror writes a generic text for a
// code it does not know, so the result is usable either way.
std::string describeDecoding(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(status, text, sizeof text);
    return text;
}

// The libraries' own messages would go to the standard error; the player logs its own.
void quietenLibraries()
{
    // The log level is global to the process, so setting it once serves every movie opened later.
    static std::once_flag once;
    std::call_once(once, [] { ffmpeg().av_log_set_level(AV_LOG_QUIET); });
}

double seconds(int64_t value, AVRational base)
{
    // A time base is the length of one tick in seconds: 45000 ticks at 1/90000 are 0.5 seconds.
    return double(value) * av_q2d(base);
}

} // namespace

// One demuxer and decoder for one stream of the file.
struct MovieDecoder::Input {
    // These start out null so that the destructor can run after an open that failed halfway;
    // FFmpeg's free functions accept a pointer to null.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool flushed = false;
    int badPackets = 0;

    ~Input()
    {
        ffmpeg().av_frame_free(&frame);
        ffmpeg().av_packet_free(&packet);
        ffmpeg().avcodec_free_context(&codec);
        ffmpeg().avformat_close_input(&format);
    }

    AVStream* avStream() const { return format->streams[stream]; }

    static Expected<std::unique_ptr<Input>> open(const std::string& path, AVMediaType type)
    {
        // Comes before any other call into the libraries, and before an Input exists whose
        // destructor would call them.
        if (Expected<const MovieLibraries*> libraries = MovieLibraries::load(); !libraries)
            return movieError(30, stringWithFormat("%@: %@", path, libraries.error().localizedDescription()));
        quietenLibraries();
        auto input = std::make_unique<Input>();
        // Only the file itself is read: no network, no other files a playlist may name.
        AVDictionary* options = nullptr;
        ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
        // The "file:" prefix keeps a path containing a colon from being read as a protocol name.
        int status = ffmpeg().avformat_open_input(&input->format, ("file:" + path).c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or
        // not the open succeeded.
        ffmpeg().av_dict_free(&options);
        if (status < 0)
            return movieError(1, stringWithFormat("%@: %@", path, describeDecoding(status)));
        if ((status = ffmpeg().avformat_find_stream_info(input->format, nullptr)) < 0)
            return movieError(2, stringWithFormat("%@: %@", path, describeDecoding(status)));
        const AVCodec* decoder = nullptr;
        input->stream = ffmpeg().av_find_best_stream(input->format, type, -1, -1, &decoder, 0);
        if (input->stream < 0 || !decoder)
            return movieError(3,
                stringWithFormat(
                    "%@: no %s stream that can be decoded", path, type == AVMEDIA_TYPE_VIDEO ? "picture" : "sound"));
        AVStream* stream = input->avStream();
        // Times are computed by multiplying with this base, so one that is zero or negative is
        // refused before anything depends on it.
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
            return movieError(4, stringWithFormat("%@: a stream without a time base", path));
        // The demuxer then drops the packets of the other streams, which the second Input reads
        // for itself where it needs them.
        for (unsigned i = 0; i < input->format->nb_streams; ++i)
            if (int(i) != input->stream)
                input->format->streams[i]->discard = AVDISCARD_ALL;
        input->codec = ffmpeg().avcodec_alloc_context3(decoder);
        input->packet = ffmpeg().av_packet_alloc();
        input->frame = ffmpeg().av_frame_alloc();
        if (!input->codec || !input->packet || !input->frame)
            return movieError(5, stringWithFormat("%@: out of memory", path));
        if ((status = ffmpeg().avcodec_parameters_to_context(input->codec, stream->codecpar)) < 0)
            return movieError(5, stringWithFormat("%@: %@", path, describeDecoding(status)));
        input->codec->thread_count = 1; // the decoder runs on the caller's thread only
        if ((status = ffmpeg().avcodec_open2(input->codec, decoder, nullptr)) < 0)
            return movieError(5, stringWithFormat("%@: %@", path, describeDecoding(status)));
        return input;
    }

    // The next decoded frame into `frame`: 0, AVERROR_EOF at the end, another error when
    // the stream is damaged past what the decoder gets over.
    int next()
    {
        // Asks the decoder for a frame first and feeds it a packet when it answers EAGAIN. One
        // packet may yield no frame or several, so the loop goes round until a frame, the end or
        // an error comes out.
        for (;;) {
            int status = ffmpeg().avcodec_receive_frame(codec, frame);
            if (status != AVERROR(EAGAIN))
                return status;
            // After the null packet below no more input can follow, so a decoder that still wants
            // some has nothing left to give.
            if (flushed)
                return AVERROR_EOF;
            status = ffmpeg().av_read_frame(format, packet);
            if (status < 0) {
                // The end of the file, or a file cut short: what the decoder holds comes out.
                ffmpeg().avcodec_send_packet(codec, nullptr);
                flushed = true;
                continue;
            }
            if (packet->stream_index == stream) {
                status = ffmpeg().avcodec_send_packet(codec, packet);
                // The count covers refusals in a row: 64 are skipped, the 65th returns its error,
                // and one accepted packet starts the count again.
                if (status < 0 && ++badPackets > kMostBadPackets) {
                    ffmpeg().av_packet_unref(packet);
                    return status;
                }
                if (status >= 0)
                    badPackets = 0;
            }
            ffmpeg().av_packet_unref(packet);
        }
    }
};

// The soundtrack, converted to 16-bit stereo at kSoundRate.
struct MovieDecoder::Sound {
    std::unique_ptr<Input> input;
    SwrContext* resampler = nullptr;
    std::vector<int16_t> pending;
    size_t pendingAt = 0; // in samples
    bool ended = false;

    ~Sound() { ffmpeg().swr_free(&resampler); }

    // Returns null for any failure, with no reason given. The movie then opens as one without
    // sound.
    static std::unique_ptr<Sound> open(const std::string& path)
    {
        Expected<std::unique_ptr<Input>> input = Input::open(path, AVMEDIA_TYPE_AUDIO);
        if (!input)
            return nullptr;
        AVCodecContext* codec = (*input)->codec;
        if (codec->sample_rate <= 0 || codec->sample_rate > 768000 || codec->ch_layout.nb_channels < 1
            || codec->ch_layout.nb_channels > 64)
            return nullptr;
        auto sound = std::make_unique<Sound>();
        sound->input = std::move(*input);
        AVChannelLayout stereo;
        ffmpeg().av_channel_layout_default(&stereo, kSoundChannels);
        int status = ffmpeg().swr_alloc_set_opts2(&sound->resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate,
            &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
        ffmpeg().av_channel_layout_uninit(&stereo);
        if (status < 0 || ffmpeg().swr_init(sound->resampler) < 0)
            return nullptr;
        return sound;
    }

    // Fills out with up to the given number of stereo frames and returns how many were written.
    // Fewer than asked for means that the soundtrack has ended. Samples left over stay in pending
    // for the next call.
    size_t read(int16_t* out, size_t frames)
    {
        size_t done = 0;
        while (done < frames) {
            if (pendingAt < pending.size()) {
                // pending counts single samples while callers count frames, so the division
                // converts: 300 samples left are 150 stereo frames. If 100 are wanted, 200 samples
                // are copied and 100 remain.
                size_t take = std::min((pending.size() - pendingAt) / kSoundChannels, frames - done);
                std::copy_n(pending.data() + pendingAt, take * kSoundChannels, out + done * kSoundChannels);
                pendingAt += take * kSoundChannels;
                done += take;
                continue;
            }
            if (ended)
                break;
            pending.clear();
            pendingAt = 0;
            // The end of the file and a damaged stream are treated alike: the sound stops here for
            // good.
            if (input->next() < 0) {
                ended = true;
                continue;
            }
            AVFrame* frame = input->frame;
            AVCodecContext* codec = input->codec;
            // A frame unlike the stream (damage) is left out.
            bool fits = frame->nb_samples > 0 && frame->nb_samples <= kMostSoundSamples
                && frame->format == codec->sample_fmt && frame->sample_rate == codec->sample_rate
                && frame->ch_layout.nb_channels == codec->ch_layout.nb_channels;
            if (fits) {
                // This is an upper estimate of the output, so the buffer is made that large and
                // cut down to what the conversion really produced. A failed conversion returns a
                // negative number and leaves the buffer empty, and the loop moves on to the next
                // frame.
                int room = ffmpeg().swr_get_out_samples(resampler, frame->nb_samples);
                if (room > 0) {
                    pending.resize(size_t(room) * kSoundChannels);
                    auto* target = reinterpret_cast<uint8_t*>(pending.data());
                    int made = ffmpeg().swr_convert(
                        resampler, &target, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                    pending.resize(size_t(std::max(made, 0)) * kSoundChannels);
                }
            }
            ffmpeg().av_frame_unref(frame);
        }
        return done;
    }
};

Expected<Ref<MovieDecoder>> MovieDecoder::open(const std::string& path)
{
    Expected<std::unique_ptr<Input>> input = Input::open(path, AVMEDIA_TYPE_VIDEO);
    if (!input)
        return input.error();
    AVCodecContext* codec = (*input)->codec;
    // Signs are tested before the casts to unsigned, and the factors are widened to 64 bits so
    // that their product cannot overflow before it is compared.
    if (codec->width <= 0 || codec->height <= 0 || uint32_t(codec->width) > kMaxSide
        || uint32_t(codec->height) > kMaxSide || uint64_t(codec->width) * uint64_t(codec->height) > kMaxPixels)
        return movieError(6,
            stringWithFormat("%@: pictures of %dx%d are not played (at most %u a side, %llu pixels)", path,
                codec->width, codec->height, kMaxSide, static_cast<unsigned long long>(kMaxPixels)));
    double duration = 0;
    AVFormatContext* format = (*input)->format;
    AVStream* stream = (*input)->avStream();
    // The container's duration is in units of AV_TIME_BASE, so 90000000 means 90 seconds. The
    // stream's own duration, in its time base, is used when the container has none.
    if (format->duration > 0 && format->duration != AV_NOPTS_VALUE)
        duration = double(format->duration) / AV_TIME_BASE;
    else if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        duration = seconds(stream->duration, stream->time_base);
    // Zero stands for an unknown duration, and an implausible one is turned into it instead of
    // refusing the movie.
    if (!std::isfinite(duration) || duration <= 0 || duration > kLongestDuration)
        duration = 0;
    std::unique_ptr<Sound> sound = Sound::open(path);
    auto decoder = makeRef<MovieDecoder>(
        path, std::move(*input), uint32_t(codec->width), uint32_t(codec->height), duration, sound != nullptr);
    decoder->m_sound = std::move(sound);
    return decoder;
}

MovieDecoder::MovieDecoder(
    std::string path, std::unique_ptr<Input> pictures, uint32_t width, uint32_t height, double duration, bool hasSound)
    : m_path(std::move(path))
    , m_pictureInput(std::move(pictures))
    , m_width(width)
    , m_height(height)
    , m_duration(duration)
    , m_hasSound(hasSound)
{
}

// The flag is set under the lock so that the thread cannot miss it between testing its condition
// and going to sleep. The join must finish before the members go, since the thread uses the input
// and the queue until it returns.
MovieDecoder::~MovieDecoder()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// Calling it again does nothing: a thread that has finished stays joinable until it is joined,
// which happens in the destructor.
void MovieDecoder::start()
{
    std::lock_guard lock(m_lock);
    if (m_thread.joinable() || m_decoderDone)
        return;
    m_thread = std::thread([this] { decodePictures(); });
}

// Keeps the first reason, as later ones tend to follow from it. It does not stop the decoding;
// callers leave their loop themselves.
void MovieDecoder::fail(const std::string& why)
{
    std::lock_guard lock(m_lock);
    if (m_failure.empty())
        m_failure = m_path + ": " + why;
    m_changed.notify_all();
}

// The body of the decoder thread. It decodes, scales and times one picture after another, waits
// while the queue is full, and marks the decoder as done on every way out.
void MovieDecoder::decodePictures()
{
    Input& input = *m_pictureInput;
    AVStream* stream = input.avStream();
    // Subtracted from the timestamps so that the movie begins at 0: with a start of 9000 and a
    // base of 1/90000, a stamp of 12600 becomes 0.04 seconds.
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Used where a picture has no believable time of its own. A rate outside 1 to 240 is ignored
    // in favour of 25 pictures a second, or 0.04 seconds each.
    double step = 1.0 / 25;
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
        double rate = av_q2d(stream->avg_frame_rate);
        if (rate >= 1 && rate <= 240)
            step = 1 / rate;
    }
    SwsContext* scaler = nullptr;
    // Negative means that no picture has been timed yet.
    double previous = -1;
    size_t decoded = 0;
    for (;;) {
        int status = input.next();
        if (status == AVERROR_EOF)
            break;
        if (status < 0) {
            fail(describeDecoding(status));
            break;
        }
        AVFrame* frame = input.frame;
        if (frame->width <= 0 || frame->height <= 0 || uint32_t(frame->width) > kMaxSide
            || uint32_t(frame->height) > kMaxSide || frame->format < 0) {
            ffmpeg().av_frame_unref(frame);
            fail("a picture of another size than the movie's");
            break;
        }
        // The cached scaler is reused while size and format stay the same and replaced when they
        // change, so a picture of another size within the limits is still scaled to the movie's
        // width and height.
        scaler = ffmpeg().sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
            int(m_width), int(m_height), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            ffmpeg().av_frame_unref(frame);
            fail("pictures that cannot be converted");
            break;
        }
        std::vector<uint8_t> pixels(size_t(m_width) * m_height * 4);
        uint8_t* target[4] = { pixels.data(), nullptr, nullptr, nullptr };
        int targetStride[4] = { int(m_width * 4), 0, 0, 0 };
        ffmpeg().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, targetStride);
        // With previous at 2.00 and a step of 0.04, a stamp of 2.10 is taken as it is, while 1.90
        // runs backwards and 7.50 lies past the five-second gap, so both become 2.04. Times in the
        // queue therefore never decrease, which pictureAt relies on.
        double time = previous < 0 ? 0 : previous + step;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            double stamped = seconds(frame->best_effort_timestamp - start, stream->time_base);
            if (std::isfinite(stamped) && stamped >= std::max(previous, 0.0)
                && stamped <= std::max(previous, 0.0) + kLongestGap)
                time = stamped;
        }
        ffmpeg().av_frame_unref(frame);
        previous = time;
        ++decoded;
        Picture picture { time, time + step, makeRef<Image>(m_width, m_height, std::move(pixels)) };
        // Taken after decoding and scaling, so the slow work does not hold up callers of
        // pictureAt.
        std::unique_lock lock(m_lock);
        // The queue limit bounds the memory held in full-size pictures. Stopping is part of the
        // condition, as otherwise the destructor would wait forever on a full queue.
        m_changed.wait(lock, [this] { return m_stopping || m_queue.size() < kQueuedPictures; });
        if (m_stopping)
            break;
        m_queue.push_back(std::move(picture));
        m_decodedUntil = time;
        m_changed.notify_all();
    }
    ffmpeg().sws_freeContext(scaler);
    // If an earlier failure has been recorded, that one stays. Pictures are counted before they
    // are queued, so being stopped while waiting does not count as having decoded none.
    if (decoded == 0)
        fail("no picture could be decoded");
    std::lock_guard lock(m_lock);
    // Set after any failure has been stored, so a waiter that sees the decoder done also sees why.
    m_decoderDone = true;
    m_changed.notify_all();
}

// Takes the pictures due by the given time and returns the latest, or null when none has come due
// since the last call. With pictures at 0.00, 0.04 and 0.08, time 0.05 drops the first, returns
// the second and leaves the third. With wait set it goes on until a later picture is queued or the
// decoder is done.
Ref<Image> MovieDecoder::pictureAt(double time, bool wait)
{
    // Fixed once for the whole call, so repeated wake-ups do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    std::unique_lock lock(m_lock);
    Ref<Image> due;
    for (;;) {
        bool taken = false;
        while (!m_queue.empty() && m_queue.front().time <= time) {
            due = m_queue.front().image;
            m_lastEnd = m_queue.front().end;
            m_queue.pop_front();
            taken = true;
        }
        // Room in the queue may be what the decoder thread is waiting for.
        if (taken)
            m_changed.notify_all();
        // A picture still queued is later than `time`: the decoder is past it.
        if (!wait || m_decoderDone || !m_queue.empty() || !m_thread.joinable())
            break;
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (m_failure.empty())
                m_failure = m_path + ": the decoder gave no picture for a long while";
            m_decoderDone = true; // the player ends with what it has
            break;
        }
    }
    return due;
}

bool MovieDecoder::picturesDone() const
{
    std::lock_guard lock(m_lock);
    // Both are needed: the decoder can be done while pictures are still queued, and the queue can
    // be empty while more are on the way.
    return m_decoderDone && m_queue.empty();
}

double MovieDecoder::lastPictureEnd() const
{
    std::lock_guard lock(m_lock);
    // The end of the last picture taken by pictureAt, not of the last one decoded, which may be
    // further ahead.
    return m_lastEnd;
}

bool MovieDecoder::failed() const
{
    std::lock_guard lock(m_lock);
    return !m_failure.empty();
}

std::string MovieDecoder::failure() const
{
    std::lock_guard lock(m_lock);
    return m_failure;
}

size_t MovieDecoder::readSound(int16_t* out, size_t frames)
{
    // A lock apart from m_lock, so reading sound does not contend with the picture queue. It also
    // keeps two readers from using one resampler at a time.
    std::lock_guard lock(m_soundLock);
    return m_sound ? m_sound->read(out, frames) : 0;
}

} // namespace platform
