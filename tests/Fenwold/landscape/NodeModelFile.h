#pragma once
// The bytes of a small model file for the volume fog's tests and fuzzing.
#include <cstdint>
#include <cstring>
#include <string>

namespace volume_test {

// A current-version model file (no class name, no chunks) of one level with the given switch
// value, whose root is a node element that the file places away from identity: turned a
// quarter about z, moved by (1, 2, 3) and halved.
inline std::string nodeModelFile(float switchValue) {
  std::string bytes;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto f32 = [&](float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    u32(v);
  };
  u32(106);  // version
  u32(0);    // class name length: the default class
  u32(0);    // no model chunks
  u32(1);    // one level
  f32(switchValue);
  u32(0);  // unnamed root
  u32(8);  // node element
  for (float t : {1.0f, 2.0f, 3.0f}) f32(t);
  for (float r : {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) f32(r);
  for (int i = 0; i < 3; ++i) f32(0.5f);
  u32(0);  // no element chunks
  u32(0);  // no children
  return bytes;
}

}  // namespace volume_test
