/*
 * Runs a media file through libav in one pass: open it and pick a sound stream, set up the decoder
 * and resampler, then read packets, decode frames and append converted samples to the caller's
 * vector. Packets feed the decoder, drain empties it and convert grows the output. At the end the
 * decoder and then the resampler are flushed, in that order, because both can hold back samples.
 * The libav objects sit in one Cleanup, which frees them on whichever return is taken.
 */
#include "platform/dshow/AudioDecoder.h"

#include "platform/dshow/LibAv.h"

#include <memory>
#include <sys/stat.h>

namespace platform::dshow {

namespace {

// Starts with null pointers, which the libav free functions accept, so an early return frees just
// what was made.
struct Cleanup {
  const LibAv& av;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~Cleanup() {
    av.av_frame_free(&frame);
    av.av_packet_free(&packet);
    av.swr_free(&resampler);
    av.avcodec_free_context(&codec);
    av.avformat_close_input(&format);
  }
};

}  // namespace

DecodeResult decodeAudioFile(const std::string& hostPath, int rate, int channels, std::vector<std::uint8_t>* pcm) {
  struct stat info {};
  if (stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return DecodeResult::NotFound;
  const LibAv* loaded = libAv();
  if (!loaded) return DecodeResult::Undecodable;
  const LibAv& av = *loaded;
  av.av_log_set_level(AV_LOG_QUIET);
  Cleanup c{av};
  if (av.avformat_open_input(&c.format, hostPath.c_str(), nullptr, nullptr) < 0) return DecodeResult::Undecodable;
  if (av.avformat_find_stream_info(c.format, nullptr) < 0) return DecodeResult::Undecodable;
  const AVCodec* decoder = nullptr;
  const int stream = av.av_find_best_stream(c.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return DecodeResult::Undecodable;
  c.codec = av.avcodec_alloc_context3(decoder);
  if (!c.codec || av.avcodec_parameters_to_context(c.codec, c.format->streams[stream]->codecpar) < 0 ||
      av.avcodec_open2(c.codec, decoder, nullptr) < 0) {
    return DecodeResult::Undecodable;
  }
  // A file may state only a channel count; the default layout for that count takes its place, with
  // mono assumed when the count is zero.
  if (c.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int n = c.codec->ch_layout.nb_channels > 0 ? c.codec->ch_layout.nb_channels : 1;
    av.av_channel_layout_uninit(&c.codec->ch_layout);
    av.av_channel_layout_default(&c.codec->ch_layout, n);
  }
  AVChannelLayout outLayout{};
  av.av_channel_layout_default(&outLayout, channels);
  if (av.swr_alloc_set_opts2(&c.resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &c.codec->ch_layout,
                             c.codec->sample_fmt, c.codec->sample_rate, 0, nullptr) < 0) {
    return DecodeResult::Undecodable;
  }
  // A mono file plays at full level on both sides, not 3 dB down as a centre channel would.
  if (c.codec->ch_layout.nb_channels == 1) {
    // One weight per output channel for the single input, so stereo gets {1.0, 1.0}; the matrix
    // must be set before swr_init.
    const std::vector<double> copyToEach(static_cast<std::size_t>(channels), 1.0);
    if (av.swr_set_matrix(c.resampler, copyToEach.data(), 1) < 0) return DecodeResult::Undecodable;
  }
  if (av.swr_init(c.resampler) < 0) return DecodeResult::Undecodable;
  c.packet = av.av_packet_alloc();
  c.frame = av.av_frame_alloc();
  if (!c.packet || !c.frame) return DecodeResult::Undecodable;
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
  // Failures above leave the caller's vector as it was.
  pcm->clear();
  auto convert = [&](const std::uint8_t** input, int samples) {
    // An upper bound on the frames to come: the vector grows to it and is then cut back to what
    // was made, so 2048 stereo frames keep 8192 bytes and a failed conversion keeps none.
    const int room = av.swr_get_out_samples(c.resampler, samples);
    if (room <= 0) return;
    const std::size_t at = pcm->size();
    pcm->resize(at + static_cast<std::size_t>(room) * frameBytes);
    std::uint8_t* out = pcm->data() + at;
    const int made = av.swr_convert(c.resampler, &out, room, input, samples);
    pcm->resize(at + static_cast<std::size_t>(made > 0 ? made : 0) * frameBytes);
  };
  auto drain = [&]() {
    while (av.avcodec_receive_frame(c.codec, c.frame) == 0) {
      convert(const_cast<const std::uint8_t**>(c.frame->extended_data), c.frame->nb_samples);
      av.av_frame_unref(c.frame);
    }
  };
  while (av.av_read_frame(c.format, c.packet) >= 0) {
    if (c.packet->stream_index == stream && av.avcodec_send_packet(c.codec, c.packet) >= 0) drain();
    av.av_packet_unref(c.packet);
  }
  av.avcodec_send_packet(c.codec, nullptr);
  drain();
  // Passing no input makes the resampler give up the samples it still buffers.
  convert(nullptr, 0);
  return pcm->empty() ? DecodeResult::Undecodable : DecodeResult::Ok;
}

}  // namespace platform::dshow
