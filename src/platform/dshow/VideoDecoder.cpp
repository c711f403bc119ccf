/*
 * Reads movie files with the FFmpeg libraries, called through the LibAv object that libAv()
 * returns; when that is null, nothing can be opened. Probing opens a file, copies sizes, rates and
 * durations out of its stream and container data, and closes it again. Decoding keeps the open
 * file, decoder and scaler in a State between calls: next() opens it on demand, feeds packets
 * until a frame comes out and converts that frame. seek() only stores a target and drops the
 * State, so the following next() starts at the beginning of the file and discards frames up to the
 * target.
 */
#include "platform/dshow/VideoDecoder.h"

#include "platform/dshow/LibAv.h"

#include <algorithm>
#include <sys/stat.h>

namespace platform::dshow {

namespace {

// The 100-nanosecond time base: av_rescale_q into it turns one frame at 25 per second (1/25 s)
// into 400000.
constexpr AVRational UNITS{1, 10000000};

// Owns the demuxer context. Closing is harmless when open() failed or was not called, because
// format is then null.
struct Input {
  const LibAv& av;
  AVFormatContext* format = nullptr;
  ~Input() { av.avformat_close_input(&format); }
  bool open(const std::string& path) {
    av.av_log_set_level(AV_LOG_QUIET);
    return av.avformat_open_input(&format, path.c_str(), nullptr, nullptr) >= 0 &&
           av.avformat_find_stream_info(format, nullptr) >= 0;
  }
};

// Finding a stream is not enough: it counts only if a decoder for it exists too. On failure *index
// may hold a negative error code, so it must not be used as an index.
bool hasDecodableStream(const LibAv& av, AVFormatContext* format, AVMediaType type, int* index) {
  const AVCodec* decoder = nullptr;
  *index = av.av_find_best_stream(format, type, -1, -1, &decoder, 0);
  return *index >= 0 && decoder != nullptr;
}

}  // namespace

ProbeResult probeMovie(const std::string& hostPath, MovieInfo* info) {
  struct stat status {};
  // Anything that is not a regular file, a directory for instance, is reported as NotFound before
  // the libraries are asked.
  if (stat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return ProbeResult::NotFound;
  const LibAv* loaded = libAv();
  if (!loaded) return ProbeResult::Undecodable;
  const LibAv& av = *loaded;
  Input in{av};
  // Up to here *info has not been touched; from the next line on it is reset, even if the result
  // turns out to be Undecodable.
  if (!in.open(hostPath)) return ProbeResult::Undecodable;
  *info = MovieInfo{};
  int video = -1, audio = -1;
  if (hasDecodableStream(av, in.format, AVMEDIA_TYPE_VIDEO, &video)) {
    const AVStream* s = in.format->streams[video];
    info->width = s->codecpar->width;
    info->height = s->codecpar->height;
    info->hasVideo = info->width > 0 && info->height > 0;
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    // Both parts of the rate must be positive, since inverting a rate with a zero part gives no
    // usable time base. Otherwise frameTime stays 0, meaning unknown.
    if (rate.num > 0 && rate.den > 0) info->frameTime = av.av_rescale_q(1, av_inv_q(rate), UNITS);
    if (s->duration != AV_NOPTS_VALUE) info->duration = av.av_rescale_q(s->duration, s->time_base, UNITS);
  }
  if (hasDecodableStream(av, in.format, AVMEDIA_TYPE_AUDIO, &audio)) {
    info->hasAudio = true;
    const AVStream* s = in.format->streams[audio];
    if (s->duration != AV_NOPTS_VALUE)
      info->duration = std::max(info->duration, av.av_rescale_q(s->duration, s->time_base, UNITS));
  }
  // The container's own duration, in microseconds, replaces the longer of the two stream durations
  // when it is known: 2500000 becomes 25000000.
  if (in.format->duration > 0) info->duration = av.av_rescale_q(in.format->duration, AV_TIME_BASE_Q, UNITS);
  return info->hasVideo || info->hasAudio ? ProbeResult::Ok : ProbeResult::Undecodable;
}

struct VideoDecoder::State {
  Input in;
  int stream = -1;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  bool flushed = false;  // the end of the file was sent to the decoder
  explicit State(const LibAv& av) : in{av} {}
  // The body runs before the members are destroyed, so the decoder is freed while the file it was
  // set up from is still open in `in`.
  ~State() {
    const LibAv& av = in.av;
    av.av_frame_free(&frame);
    av.av_packet_free(&packet);
    av.sws_freeContext(scaler);
    av.avcodec_free_context(&codec);
  }
};

VideoDecoder::VideoDecoder(std::string hostPath, int width, int height)
    : path_(std::move(hostPath)), width_(width), height_(height) {}

// Defined here because the unique_ptr needs the complete State to delete it.
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::open() {
  const LibAv* loaded = libAv();
  if (!loaded) return false;
  const LibAv& av = *loaded;
  // Built in a local and moved to state_ only when complete, so state_ is either null or fully
  // usable, and each early return frees what was made so far.
  auto s = std::make_unique<State>(av);
  if (!s->in.open(path_)) return false;
  const AVCodec* decoder = nullptr;
  s->stream = av.av_find_best_stream(s->in.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (s->stream < 0 || !decoder) return false;
  s->codec = av.avcodec_alloc_context3(decoder);
  if (!s->codec || av.avcodec_parameters_to_context(s->codec, s->in.format->streams[s->stream]->codecpar) < 0 ||
      av.avcodec_open2(s->codec, decoder, nullptr) < 0) {
    return false;
  }
  s->packet = av.av_packet_alloc();
  s->frame = av.av_frame_alloc();
  if (!s->packet || !s->frame) return false;
  state_ = std::move(s);
  return true;
}

void VideoDecoder::seek(std::int64_t time) {
  skipBefore_ = time;
  // Reopened rather than seeked: exact for every container, and movies seek rarely
  // (a loop back to the start).
  state_.reset();
}

bool VideoDecoder::next(VideoFrame* out) {
  // After a failed open() state_ is still null, so the next call tries again.
  if (!state_ && !open()) return false;
  State& s = *state_;
  const LibAv& av = s.in.av;
  const AVStream* stream = s.in.format->streams[s.stream];
  // Timestamps may begin above zero; subtracting the stream's start time makes the first frame
  // start near 0.
  const std::int64_t origin =
      stream->start_time != AV_NOPTS_VALUE ? av.av_rescale_q(stream->start_time, stream->time_base, UNITS) : 0;
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  const std::int64_t frameTime = rate.num > 0 && rate.den > 0 ? av.av_rescale_q(1, av_inv_q(rate), UNITS) : 0;
  for (;;) {
    const int received = av.avcodec_receive_frame(s.codec, s.frame);
    if (received == 0) {
      const std::int64_t pts = s.frame->best_effort_timestamp;
      const std::int64_t start = pts != AV_NOPTS_VALUE ? av.av_rescale_q(pts, stream->time_base, UNITS) - origin : 0;
      const std::int64_t length =
          s.frame->pkt_duration > 0 ? av.av_rescale_q(s.frame->pkt_duration, stream->time_base, UNITS) : frameTime;
      // At least one unit long, so that end is after start even when no duration is known.
      const std::int64_t end = start + std::max<std::int64_t>(length, 1);
      // With 25 frames per second and a target of 1000000, the frames ending at 400000 and 800000
      // are dropped and the one from 800000 to 1200000 is returned, as it is still showing at the
      // target.
      if (end <= skipBefore_) {
        av.av_frame_unref(s.frame);
        continue;
      }
      // Reuses the scaler while the frame's size and format stay the same and replaces it when
      // they change; the output keeps its size either way.
      s.scaler = av.sws_getCachedContext(s.scaler, s.frame->width, s.frame->height,
                                         static_cast<AVPixelFormat>(s.frame->format), width_, height_,
                                         AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!s.scaler) {
        av.av_frame_unref(s.frame);
        return false;
      }
      // For width 5 the pitch is (15 + 3) & ~3 = 16, one padding byte, which the zero fill sets.
      // With 3 rows the scaler starts at byte 32 and steps back to 16 and 0.
      const int pitch = rgb24Pitch(width_);
      out->rows.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height_), 0);
      // The last row first in memory: DirectShow's RGB24 frames are bottom-up.
      std::uint8_t* dest[4] = {out->rows.data() + static_cast<std::size_t>(pitch) * (height_ - 1), nullptr, nullptr,
                               nullptr};
      const int destPitch[4] = {-pitch, 0, 0, 0};
      av.sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, dest, destPitch);
      out->start = start;
      out->end = end;
      av.av_frame_unref(s.frame);
      return true;
    }
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) return false;
    // Once flushed, the decoder can get no more packets, so a further request for input has to end
    // the loop.
    if (s.flushed) return false;
    // The decoder wants more input.
    bool sent = false;
    while (!sent) {
      if (av.av_read_frame(s.in.format, s.packet) < 0) {
        // A null packet starts draining: frames the decoder still holds come out of the next
        // receive calls, followed by AVERROR_EOF.
        av.avcodec_send_packet(s.codec, nullptr);
        s.flushed = true;
        break;
      }
      // Packets of other streams are skipped, and a packet the decoder refuses is dropped and the
      // next one read.
      if (s.packet->stream_index == s.stream) sent = av.avcodec_send_packet(s.codec, s.packet) >= 0;
      av.av_packet_unref(s.packet);
    }
  }
}

}  // namespace platform::dshow
