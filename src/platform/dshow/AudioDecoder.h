#pragma once
// Decodes the first sound stream of a media file (any container and codec the libav
// libraries know) into interleaved 16-bit PCM at the given rate and channel count.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::dshow {

enum class DecodeResult { Ok, NotFound, Undecodable };

DecodeResult decodeAudioFile(const std::string& hostPath, int rate, int channels, std::vector<std::uint8_t>* pcm);

}  // namespace platform::dshow
