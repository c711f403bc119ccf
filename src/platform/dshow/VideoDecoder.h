#pragma once
// The movie back end: what a file holds (probe) and its first video stream decoded
// frame by frame into bottom-up RGB24 rows (blue, green, red in memory) of pitch
// (width x 3 + 3) & ~3, at the size of the stream's first frame. Times are in
// 100-nanosecond units from the start of the stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::dshow {

struct MovieInfo {
  bool hasVideo = false;
  bool hasAudio = false;
  int width = 0, height = 0;
  std::int64_t frameTime = 0;  // average time per frame, 0 when unknown
  std::int64_t duration = 0;   // of the whole file
};

enum class ProbeResult { Ok, NotFound, Undecodable };
// Undecodable: no container the libraries know, or neither video nor sound with a decoder.
ProbeResult probeMovie(const std::string& hostPath, MovieInfo* info);

inline int rgb24Pitch(int width) { return (width * 3 + 3) & ~3; }

struct VideoFrame {
  std::vector<std::uint8_t> rows;  // pitch x height bytes
  std::int64_t start = 0, end = 0;
};

class VideoDecoder {
 public:
  // Output size: the stream's size as probed.
  VideoDecoder(std::string hostPath, int width, int height);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // The next frame that ends after the last seek's target; false at the end of the stream
  // or when the file cannot be read.
  bool next(VideoFrame* frame);
  // Frames from `time` on come next.
  void seek(std::int64_t time);

 private:
  struct State;
  bool open();
  std::string path_;
  int width_, height_;
  std::unique_ptr<State> state_;
  std::int64_t skipBefore_ = 0;
};

}  // namespace platform::dshow
