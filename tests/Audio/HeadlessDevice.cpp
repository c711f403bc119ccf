/*
 * Helpers for the audio tests: they write PCM WAVE files field by field, turn samples into bytes,
 * poll a condition against a deadline and collect a command's output. Static initialisation also
 * sets QUARNEL_AUDIO to headless, leaving a value that is already set alone.
 */
#include "HeadlessDevice.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace audio_test {

void writeWav(const std::string& path, int channels, int rate, int bits, const std::vector<std::uint8_t>& data) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  // Least significant byte first, whatever the byte order of the host.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), file);
  };
  auto u16 = [&](std::uint32_t v) {
    std::fputc(static_cast<int>(v & 0xFF), file);
    std::fputc(static_cast<int>((v >> 8) & 0xFF), file);
  };
  // Bytes per frame: 2 channels of 16 bits give 4, so 44100 Hz gives a byte rate of 176400.
  const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * bits / 8);
  std::fwrite("RIFF", 1, 4, file);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // header make 36.
  u32(static_cast<std::uint32_t>(36 + data.size()));
  std::fwrite("WAVEfmt ", 1, 8, file);
  u32(16);
  u16(1);
  u16(static_cast<std::uint32_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * blockAlign);
  u16(blockAlign);
  u16(static_cast<std::uint32_t>(bits));
  std::fwrite("data", 1, 4, file);
  u32(static_cast<std::uint32_t>(data.size()));
  if (!data.empty()) std::fwrite(data.data(), 1, data.size(), file);
  std::fclose(file);
}

std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
  }
  return bytes;
}

bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string run(const std::string& command) {
  std::string out;
  // pclose runs on every return path; the command's exit status is dropped.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

}  // namespace audio_test

namespace {
// Managers that tests start without a HeadlessDevice must not reach for a sound card.
const bool g_headlessByDefault = (setenv("QUARNEL_AUDIO", "headless", 0), true);
}  // namespace
