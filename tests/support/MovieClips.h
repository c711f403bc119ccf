#pragma once
// Test movies made by ffmpeg's test source in the working folder, and ffmpeg's own
// decode of them as the reference: top-down rows of blue, green, red without padding.
#include "support/FileContents.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

enum class ClipCodec {
  Lossless,  // FFV1 on 32-bit RGB: decodes to exactly the test source
  Yuv,       // ffmpeg's mpeg4 encoder on 4:2:0 YUV
};

// `testsrc` of the given size, frame rate and length, optionally with a 440 Hz sine
// track of the same length. False when ffmpeg fails.
inline bool makeClip(const std::string& name, int width, int height, int rate, double seconds, ClipCodec codec,
                     bool sound) {
  char source[160];
  std::snprintf(source, sizeof source, "-f lavfi -i testsrc=size=%dx%d:rate=%d:duration=%g", width, height, rate,
                seconds);
  char tone[160] = "";
  if (sound) std::snprintf(tone, sizeof tone, "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=%g", seconds);
  const std::string video = codec == ClipCodec::Lossless ? "-c:v ffv1 -pix_fmt bgr0" : "-c:v mpeg4 -q:v 3 -pix_fmt yuv420p";
  const std::string command = std::string("ffmpeg -v error -nostdin -y ") + source + " " + tone + " " + video +
                              (sound ? " -c:a pcm_s16le" : "") + " '" + name + "'";
  return std::system(command.c_str()) == 0;
}

// Every frame of the clip as ffmpeg decodes it to bgr24, one after the other.
inline std::vector<std::uint8_t> referenceFrames(const std::string& name) {
  const std::string raw = name + ".bgr24";
  const std::string command = "ffmpeg -v error -nostdin -y -i '" + name + "' -f rawvideo -pix_fmt bgr24 '" + raw + "'";
  if (std::system(command.c_str()) != 0) return {};
  return testing_support::fileBytes(raw);
}

}  // namespace testing_support
