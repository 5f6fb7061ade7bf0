#pragma once

// A movie file (any container and codecs FFmpeg's libraries read) decoded for the movie
// player. Its pictures are decoded on a thread of their own into a short queue, each
// converted to RGBA at the movie's size; the player takes the picture due at its playback
// time. Its sound is decoded where it is read (the sound output's feeder, or a recording as
// it mixes), from an input of its own, as 16-bit stereo at kSoundRate.
//
// The file is outside input: a file that cannot be opened, has no picture stream, or a
// picture larger than kMaxSide on a side or kMaxPixels in all is refused at open(); a damaged stream decodes
// what it can and then reports failed().

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

inline constexpr const char* MovieErrorDomain = "MovieErrorDomain";

class MovieDecoder : public Object {
public:
    static constexpr uint32_t kMaxSide = 4096;
    // A full-HD picture at most (8 MiB as RGBA), so that the queue stays within 64 MiB.
    static constexpr uint64_t kMaxPixels = 1920 * 1088;
    static constexpr size_t kQueuedPictures = 8;
    static constexpr int kSoundRate = 44100;
    static constexpr int kSoundChannels = 2;

    static Expected<Ref<MovieDecoder>> open(const std::string& path);
    ~MovieDecoder() override;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // From the file; 0 when it does not say (the movie then lasts until its last picture).
    double duration() const { return m_duration; }
    bool hasSound() const { return m_hasSound; }

    // Starts decoding pictures (once).
    void start();
    // The picture due at playback time `time`, when it is not the one handed out last;
    // pictures passed over are dropped. With `wait`, waits (a few seconds at most) until the
    // decoder has gone past `time`: a run in virtual time then shows the same picture
    // however fast the machine decodes.
    Ref<Image> pictureAt(double time, bool wait);
    // Every picture was handed out and the decoder is done: its time is then the end
    // of the last picture.
    bool picturesDone() const;
    double lastPictureEnd() const;
    // Decoding stopped on damaged data (or a wait ran out); what is queued still shows.
    bool failed() const;
    std::string failure() const;

    // Interleaved 16-bit stereo at kSoundRate from the start; 0 at the end (or on a
    // damaged stream). Made by the caller's thread as it reads.
    struct Sound;
    size_t readSound(int16_t* out, size_t frames);

    struct Input;
    MovieDecoder(std::string path, std::unique_ptr<Input> pictures, uint32_t width, uint32_t height, double duration,
        bool hasSound);

private:
    struct Picture {
        double time;
        double end;
        Ref<Image> image;
    };
    void decodePictures();
    void fail(const std::string& why);

    const std::string m_path;
    std::unique_ptr<Input> m_pictureInput;
    const uint32_t m_width;
    const uint32_t m_height;
    const double m_duration;
    const bool m_hasSound;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Picture> m_queue; // under m_lock
    bool m_decoderDone = false; // under m_lock
    bool m_stopping = false; // under m_lock
    std::string m_failure; // under m_lock
    double m_lastEnd = 0; // under m_lock: the end of the last picture handed out
    double m_decodedUntil = -1; // under m_lock: the time of the last picture queued
    std::thread m_thread;

    std::mutex m_soundLock;
    std::unique_ptr<Sound> m_sound; // under m_soundLock
};

} // namespace platform
