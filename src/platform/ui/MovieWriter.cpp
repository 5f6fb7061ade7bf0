/*
 * Encodes pictures and an optional mono soundtrack into a movie file through FFmpeg. The work runs
 * in a fixed order: check the input, load the libraries, choose container and encoders, write the
 * header, then convert and encode picture by picture with the matching stretch of sound after
 * each, drain the encoders and write the trailer. One Encoding object holds the FFmpeg state for
 * the whole run, and its encode() carries both pictures and sound to the container. An early
 * return relies on its destructor for the clean-up.
 */
#include "platform/ui/MovieWriter.h"

#include "platform/foundation/Format.h"
#include "platform/ui/MovieDecoder.h"

#include "platform/ui/MovieLibraries.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// Failures of writeMovieFile all carry this one domain and code, so a caller can tell them apart
// by the text alone.
Error writerError(const std::string& path, const std::string& why)
{
    return Error(MovieErrorDomain, 20, Value::dictionary({ { "NSLocalizedDescription", path + ": " + why } }));
}

std::string describeWriting(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(status, text, sizeof text);
    return text;
}

// Owns the FFmpeg objects of one write. The destructor calls through ffmpeg() as well, which is
// why writeMovieFile declares its Encoding after the libraries have loaded.
struct Encoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // The two streams belong to `format` and go with it, so the destructor does not free them.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // Set once avio_open has succeeded; until then there is no output file to close.
    bool opened = false;

    ~Encoding()
    {
        // FFmpeg's free functions accept null, so this works from whatever point the set-up
        // stopped at. The file is closed before `format` is freed, because its handle lives inside
        // `format`.
        ffmpeg().sws_freeContext(scaler);
        ffmpeg().av_packet_free(&packet);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&video);
        ffmpeg().avcodec_free_context(&audio);
        if (format && opened && !(format->oformat->flags & AVFMT_NOFILE))
            ffmpeg().avio_closep(&format->pb);
        ffmpeg().avformat_free_context(format);
    }

    // Sends `input` (null: the end) and writes what the encoder gives back.
    int encode(AVCodecContext* codec, AVStream* stream, AVFrame* input)
    {
        int status = ffmpeg().avcodec_send_frame(codec, input);
        if (status < 0)
            return status;
        // An encoder may hold pictures back, so one input can yield no packet, one or several.
        // Reading until it asks for more input (EAGAIN) or is drained (EOF) leaves it ready for
        // the next send; both count as success.
        for (;;) {
            status = ffmpeg().avcodec_receive_packet(codec, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return 0;
            if (status < 0)
                return status;
            // A picture lasts one frame: the container's edit list then keeps the last one.
            if (packet->duration <= 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            // The encoder counts in its own ticks and the container may have chosen others. At 25
            // pictures a second, picture 3 has time 3; in a stream of 1/12800 second ticks it
            // becomes 3 * 512 = 1536. The duration of 1 set above is in encoder ticks too, so it
            // has to be set before this call.
            ffmpeg().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round.
            if ((status = ffmpeg().av_interleaved_write_frame(format, packet)) < 0)
                return status;
        }
    }
};

} // namespace

Expected<void> writeMovieFile(const std::string& path, const MovieToWrite& movie)
{
    // Both pixel formats used below keep one colour sample for each 2x2 block of pixels, hence the
    // even sizes.
    if (movie.width == 0 || movie.height == 0 || movie.width % 2 || movie.height % 2 || movie.framesPerSecond <= 0
        || movie.pictureCount <= 0 || !movie.picture)
        return writerError(path, "a movie needs pictures of an even size and a frame rate");
    if (Expected<const MovieLibraries*> libraries = MovieLibraries::load(); !libraries)
        return writerError(path, libraries.error().localizedDescription());
    Encoding out;
    // With no format given, FFmpeg picks the container from the path's extension.
    int status = ffmpeg().avformat_alloc_output_context2(&out.format, nullptr, nullptr, path.c_str());
    if (status < 0 || !out.format)
        return writerError(path, "no container for this name");
    const AVCodec* videoCodec = ffmpeg().avcodec_find_encoder_by_name(movie.codec.c_str());
    if (!videoCodec)
        return writerError(path, "no encoder " + movie.codec);
    out.videoStream = ffmpeg().avformat_new_stream(out.format, nullptr);
    out.video = ffmpeg().avcodec_alloc_context3(videoCodec);
    out.frame = ffmpeg().av_frame_alloc();
    out.packet = ffmpeg().av_packet_alloc();
    if (!out.videoStream || !out.video || !out.frame || !out.packet)
        return writerError(path, "out of memory");
    const bool jpeg = videoCodec->id == AV_CODEC_ID_MJPEG;
    out.video->width = int(movie.width);
    out.video->height = int(movie.height);
    // One tick is one picture, so a picture's index serves as its time stamp.
    out.video->time_base = AVRational { 1, movie.framesPerSecond };
    out.video->framerate = AVRational { movie.framesPerSecond, 1 };
    // Motion JPEG takes full-range colour values, which the J format marks; the other encoders get
    // the usual limited range.
    out.video->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    out.video->gop_size = movie.framesPerSecond;
    out.video->bit_rate = 2000000;
    out.video->thread_count = 1;
    // Containers such as MOV keep the codec's set-up data in the file header instead of the
    // stream. The encoder has to know before it is opened.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        out.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((status = ffmpeg().avcodec_open2(out.video, videoCodec, nullptr)) < 0)
        return writerError(path, describeWriting(status));
    // Copied after opening, because opening the encoder is what fills in its set-up data.
    ffmpeg().avcodec_parameters_from_context(out.videoStream->codecpar, out.video);
    out.videoStream->time_base = out.video->time_base;

    // Without sound no second stream is made, and out.audio stays null, which the later steps
    // test. The stream has to exist before the header is written.
    if (!movie.sound.empty()) {
        const AVCodec* audioCodec = ffmpeg().avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        out.audioStream = ffmpeg().avformat_new_stream(out.format, nullptr);
        out.audio = audioCodec ? ffmpeg().avcodec_alloc_context3(audioCodec) : nullptr;
        if (!out.audioStream || !out.audio)
            return writerError(path, "no sound encoder");
        out.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        out.audio->sample_rate = movie.soundRate;
        ffmpeg().av_channel_layout_default(&out.audio->ch_layout, 1);
        // One tick is one sample, so a chunk's time stamp is the index of its first sample.
        out.audio->time_base = AVRational { 1, movie.soundRate };
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
            out.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((status = ffmpeg().avcodec_open2(out.audio, audioCodec, nullptr)) < 0)
            return writerError(path, describeWriting(status));
        ffmpeg().avcodec_parameters_from_context(out.audioStream->codecpar, out.audio);
        out.audioStream->time_base = out.audio->time_base;
    }

    if (!(out.format->oformat->flags & AVFMT_NOFILE)) {
        if ((status = ffmpeg().avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return writerError(path, describeWriting(status));
        out.opened = true;
    }
    // The header fixes the streams and may replace their time bases, so encode() reads
    // stream->time_base afresh for each packet.
    if ((status = ffmpeg().avformat_write_header(out.format, nullptr)) < 0)
        return writerError(path, describeWriting(status));

    constexpr int kSoundChunk = 1024;
    size_t soundWritten = 0;
    // Writes sound in chunks until it covers `time`, running ahead by less than one chunk. At
    // 22050 samples and 25 pictures a second, 882 samples are due after the first picture and 1024
    // are written; after the second 1764 are due, and a second chunk makes 2048.
    auto writeSoundUntil = [&](double time) -> int {
        if (!out.audio)
            return 0;
        size_t due = std::min(movie.sound.size(), size_t(std::max(0.0, time) * movie.soundRate));
        while (soundWritten < due) {
            // Measured to the end of the sound, not to `due`, so the last chunk alone can be
            // short.
            int count = int(std::min<size_t>(kSoundChunk, movie.sound.size() - soundWritten));
            AVFrame* chunk = ffmpeg().av_frame_alloc();
            if (!chunk)
                return AVERROR(ENOMEM);
            chunk->format = AV_SAMPLE_FMT_S16;
            chunk->sample_rate = movie.soundRate;
            ffmpeg().av_channel_layout_default(&chunk->ch_layout, 1);
            chunk->nb_samples = count;
            int made = ffmpeg().av_frame_get_buffer(chunk, 0);
            if (made >= 0) {
                std::copy_n(movie.sound.data() + soundWritten, count, reinterpret_cast<int16_t*>(chunk->data[0]));
                chunk->pts = int64_t(soundWritten);
                made = out.encode(out.audio, out.audioStream, chunk);
            }
            // The encoder keeps its own reference to what it still needs, so the chunk is released
            // here whether or not encoding worked.
            ffmpeg().av_frame_free(&chunk);
            if (made < 0)
                return made;
            soundWritten += size_t(count);
        }
        return 0;
    };

    out.frame->format = out.video->pix_fmt;
    out.frame->width = out.video->width;
    out.frame->height = out.video->height;
    if ((status = ffmpeg().av_frame_get_buffer(out.frame, 0)) < 0)
        return writerError(path, describeWriting(status));
    for (int index = 0; index < movie.pictureCount; ++index) {
        Ref<Image> picture = movie.picture(index);
        // sws_scale below reads width * 4 bytes for each of height rows, so a picture of another
        // size must not reach it.
        if (!picture || picture->pixelWidth() != movie.width || picture->pixelHeight() != movie.height)
            return writerError(path, stringWithFormat("picture %d is not %ux%u", index, movie.width, movie.height));
        // The encoder may still refer to the previous picture's buffer. This gives the frame a
        // fresh one in that case; otherwise the next picture would be drawn over one not yet
        // encoded.
        if ((status = ffmpeg().av_frame_make_writable(out.frame)) < 0)
            return writerError(path, describeWriting(status));
        // The sizes and formats stay the same, so after the first picture this hands back the same
        // converter.
        out.scaler = ffmpeg().sws_getCachedContext(out.scaler, int(movie.width), int(movie.height), AV_PIX_FMT_RGBA,
            int(movie.width), int(movie.height), out.video->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!out.scaler)
            return writerError(path, "pictures that cannot be converted");
        const uint8_t* source[4] = { picture->pixels().data(), nullptr, nullptr, nullptr };
        int sourceStride[4] = { int(movie.width * 4), 0, 0, 0 };
        ffmpeg().sws_scale(
            out.scaler, source, sourceStride, 0, int(movie.height), out.frame->data, out.frame->linesize);
        out.frame->pts = index;
        if ((status = out.encode(out.video, out.videoStream, out.frame)) < 0)
            return writerError(path, describeWriting(status));
        // Sound up to the end of this picture follows it directly, which keeps the two streams
        // close together in the file.
        if ((status = writeSoundUntil(double(index + 1) / movie.framesPerSecond)) < 0)
            return writerError(path, describeWriting(status));
    }
    // Writes the sound that outlasts the pictures. The extra second keeps rounding from dropping
    // the last samples; `due` is capped at the sound's length anyway.
    if ((status = writeSoundUntil(double(movie.sound.size()) / movie.soundRate + 1)) < 0)
        return writerError(path, describeWriting(status));
    // A null frame makes the encoder release the pictures it held back. It accepts no more input
    // afterwards, and its packets must be written before the trailer.
    if ((status = out.encode(out.video, out.videoStream, nullptr)) < 0)
        return writerError(path, describeWriting(status));
    if (out.audio && (status = out.encode(out.audio, out.audioStream, nullptr)) < 0)
        return writerError(path, describeWriting(status));
    if ((status = ffmpeg().av_write_trailer(out.format)) < 0)
        return writerError(path, describeWriting(status));
    return {};
}

} // namespace platform
