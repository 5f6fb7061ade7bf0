#pragma once

// FFmpeg's libraries for the movie decoder and writer, loaded the first time a movie is
// opened or written instead of with the game. Linked in, they and the hundred-odd
// libraries they bring were mapped and relocated at every start (about a third of a
// second of processor time, and more on a busy machine) for a movie that plays once.
// Only the movie files include this.

#include "platform/foundation/Error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

// Every FFmpeg function the movie files call (the libraries' inline helpers need none).
#define QV_MOVIE_FUNCTIONS(X)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_channel_layout_uninit)                                                                                        \
    X(av_dict_free)                                                                                                    \
    X(av_dict_set)                                                                                                     \
    X(av_find_best_stream)                                                                                             \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_get_buffer)                                                                                             \
    X(av_frame_make_writable)                                                                                          \
    X(av_frame_unref)                                                                                                  \
    X(av_interleaved_write_frame)                                                                                      \
    X(av_log_set_level)                                                                                                \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_rescale_ts)                                                                                            \
    X(av_packet_unref)                                                                                                 \
    X(av_read_frame)                                                                                                   \
    X(av_strerror)                                                                                                     \
    X(av_write_trailer)                                                                                                \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_find_encoder)                                                                                            \
    X(avcodec_find_encoder_by_name)                                                                                    \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_from_context)                                                                                 \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_receive_packet)                                                                                          \
    X(avcodec_send_frame)                                                                                              \
    X(avcodec_send_packet)                                                                                             \
    X(avformat_alloc_output_context2)                                                                                  \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_free_context)                                                                                           \
    X(avformat_new_stream)                                                                                             \
    X(avformat_open_input)                                                                                             \
    X(avformat_write_header)                                                                                           \
    X(avio_closep)                                                                                                     \
    X(avio_open)                                                                                                       \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_convert)                                                                                                     \
    X(swr_free)                                                                                                        \
    X(swr_get_out_samples)                                                                                             \
    X(swr_init)                                                                                                        \
    X(sws_freeContext)                                                                                                 \
    X(sws_getCachedContext)                                                                                            \
    X(sws_scale)

struct MovieLibraries {
#define QV_MOVIE_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    QV_MOVIE_FUNCTIONS(QV_MOVIE_FUNCTION_POINTER)
#undef QV_MOVIE_FUNCTION_POINTER

    // The libraries of the major versions the game was built with, loaded once (later
    // calls, from any thread, return the same); an error naming what is missing when a
    // library or a function cannot be found, and the same error at every later call.
    static Expected<const MovieLibraries*> load();
};

// The loaded libraries' functions, for code that runs only after load() succeeded.
inline const MovieLibraries& ffmpeg()
{
    return **MovieLibraries::load();
}

} // namespace platform
