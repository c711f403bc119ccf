#pragma once
// The libav functions the decoders call, loaded when the first sound file or movie is
// opened. Linked directly, libav and the hundred-odd libraries it needs load with every
// program that links the game, and under the sanitizers that costs a third of a second
// per start; most programs and tests never decode anything.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::dshow {

#define QUARNEL_LIBAV_FUNCTIONS(X)                                                                         \
  X(avutil, av_log_set_level) X(avutil, av_rescale_q) X(avutil, av_frame_alloc) X(avutil, av_frame_free)   \
  X(avutil, av_frame_unref) X(avutil, av_channel_layout_default) X(avutil, av_channel_layout_uninit)      \
  X(avcodec, avcodec_alloc_context3) X(avcodec, avcodec_free_context)                                      \
  X(avcodec, avcodec_parameters_to_context) X(avcodec, avcodec_open2) X(avcodec, avcodec_send_packet)      \
  X(avcodec, avcodec_receive_frame) X(avcodec, av_packet_alloc) X(avcodec, av_packet_free)                 \
  X(avcodec, av_packet_unref) X(avformat, avformat_open_input) X(avformat, avformat_find_stream_info)      \
  X(avformat, avformat_close_input) X(avformat, av_find_best_stream) X(avformat, av_read_frame)            \
  X(swresample, swr_alloc_set_opts2) X(swresample, swr_set_matrix) X(swresample, swr_init)                 \
  X(swresample, swr_get_out_samples) X(swresample, swr_convert) X(swresample, swr_free)                    \
  X(swscale, sws_getCachedContext) X(swscale, sws_scale) X(swscale, sws_freeContext)

struct LibAv {
#define QUARNEL_LIBAV_POINTER(library, name) decltype(&::name) name = nullptr;
  QUARNEL_LIBAV_FUNCTIONS(QUARNEL_LIBAV_POINTER)
#undef QUARNEL_LIBAV_POINTER
};

// The functions, loaded on the first call; null when a library or a function is missing
// (said once on stderr), and then every file counts as undecodable.
const LibAv* libAv();

}  // namespace platform::dshow
