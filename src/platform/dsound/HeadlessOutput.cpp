/*
 * Turns a stretch of time or a given frame count into Mixer::render calls, discarding the mix
 * unless recording is on. open stamps the clock, catchUp converts the milliseconds since that
 * stamp into frames, and advance does the mixing; saveWav writes out whatever advance has kept.
 */
#include "platform/dsound/HeadlessOutput.h"
#include "platform/win32/RegularFile.h"

#include "platform/dsound/Mixer.h"
#include "platform/win32/Win32Kernel.h"

#include <algorithm>
#include <cstdio>

namespace platform::dsound {

bool HeadlessOutput::open() {
  open_ = true;
  lastMs_ = timeGetTime();
  return true;
}

void HeadlessOutput::catchUp() {
  if (!open_ || pace_ != Pace::Clock) return;
  std::lock_guard<std::mutex> guard(pacing_);
  const std::uint32_t now = timeGetTime();
  // Unsigned subtraction survives the clock's wrap to zero: from 0xFFFFFFFB to 5 still gives 10
  // ms.
  const std::uint32_t elapsed = now - lastMs_;
  if (elapsed == 0) return;
  // Stamped with the uncapped time, so whatever the cap below cuts off is dropped and not mixed by
  // a later call.
  lastMs_ = now;
  // A long pause (a debugger, a load) is not worth mixing in full: ten seconds ends every sound that can end.
  const std::uint32_t capped = std::min<std::uint32_t>(elapsed, 10000);
  advance(static_cast<std::size_t>(capped) * OUTPUT_RATE / 1000);
}

void HeadlessOutput::advance(std::size_t frames) {
  constexpr std::size_t chunk = 4096;
  std::vector<std::int16_t> block(chunk * OUTPUT_CHANNELS);
  while (frames > 0) {
    const std::size_t n = std::min(frames, chunk);
    Mixer::instance().render(block.data(), n);
    // The last pass may fill only part of the block, so just its n frames are kept.
    if (record_) recorded_.insert(recorded_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * OUTPUT_CHANNELS));
    frames -= n;
  }
}

bool HeadlessOutput::saveWav(const std::string& path) const {
  std::FILE* file = platform::openRegularStream(path, "wb");
  if (!file) return false;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(recorded_.size() * 2);
  // Bytes are written lowest first whatever the host's order, as WAVE requires.
  auto u32 = [&](std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, file);
  };
  auto u16 = [&](std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, file);
  };
  std::fwrite("RIFF", 1, 4, file);
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36.
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  u32(16);
  u16(1);
  u16(OUTPUT_CHANNELS);
  u32(OUTPUT_RATE);
  u32(OUTPUT_RATE * OUTPUT_CHANNELS * 2);
  u16(OUTPUT_CHANNELS * 2);
  u16(16);
  std::fwrite("data", 1, 4, file);
  u32(dataBytes);
  for (std::int16_t s : recorded_) u16(static_cast<std::uint16_t>(s));
  return std::fclose(file) == 0;
}

}  // namespace platform::dsound
