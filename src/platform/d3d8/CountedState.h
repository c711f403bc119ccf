#pragma once
// The device's draw state behind a counter of its writes. Reads go through `->` or get();
// every write goes through change() (or changeTextures() for the bound textures), so
// no setter can change the state without it being counted. A back end that saw the same
// counts at its last draw knows the state is the one it bound, without comparing it.
#include "platform/d3d8/D3D8BackEnd.h"

#include <cstdint>

namespace d3d8 {

class CountedState {
 public:
  const DeviceState* operator->() const { return &state_; }
  const DeviceState& get() const { return state_; }

  // For a write to anything but the bound textures.
  DeviceState& change() {
    ++changes_;
    return state_;
  }
  // For a write to the bound textures alone: a back end may rebind just those.
  DeviceState& changeTextures() {
    ++textureChanges_;
    return state_;
  }

  // Both start at one: a draw call's zero means "not counted", to be compared in full.
  std::uint64_t changes() const { return changes_; }
  std::uint64_t textureChanges() const { return textureChanges_; }

 private:
  DeviceState state_;
  std::uint64_t changes_ = 1;
  std::uint64_t textureChanges_ = 1;
};

}  // namespace d3d8
