#pragma once
// A mono 16-bit PCM WAVE file of silence at 22050 Hz, little-endian field by field, for
// tests that need a sample the audio manager can load.
#include <cstdint>
#include <string>

namespace testing_support {

inline std::string silentWave(std::uint32_t samples) {
  std::string w;
  auto u32 = [&w](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&w](std::uint16_t v) {
    w.push_back(static_cast<char>(v & 0xFF));
    w.push_back(static_cast<char>(v >> 8));
  };
  const std::uint32_t bytes = samples * 2;
  w += "RIFF";
  u32(36 + bytes);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(44100);
  u16(2);
  u16(16);
  w += "data";
  u32(bytes);
  w.append(bytes, '\0');
  return w;
}

}  // namespace testing_support
