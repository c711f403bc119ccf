#pragma once
// A version-100 model file: one node element "root" at the origin, unit scale. Clump files
// name it for every model they load, so the fuzzers need neither meshes nor a device.
#include <cstdint>

namespace fuzz_support {
inline constexpr std::uint8_t kNodeModel[] = {
    100, 0, 0, 0, 239, 190, 173, 222, 5, 0, 0, 0, 114, 111, 111, 116, 0, 8, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 128, 63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 63, 0, 0, 128,
    63, 0, 0, 128, 63, 0, 0, 128, 63, 0, 0, 0, 0};
}  // namespace fuzz_support
