#pragma once
// Direct3D render and sampler states as GL state, each GL call made only when its
// value differs from the one last set.
#include "platform/d3d8/D3D8BackEnd.h"

#include <array>
#include <cstdint>

namespace d3d8gl {

class GlRenderStates {
 public:
  GlRenderStates();
  ~GlRenderStates();  // the context must be current

  // Depth, stencil, blending, culling, colour mask, fill mode and depth bias.
  void apply(const d3d8::DeviceState& state, bool depthBuffer, bool stencilBuffer);
  // Filters and address modes of a stage; paletted textures are always point-sampled
  // (their texels are indices).
  void applySampler(unsigned stage, const std::array<DWORD, D3D8_STAGESTATE_COUNT>& states, bool paletted, bool cube);
  // Clears write through every mask; the next apply() sets them again.
  void forgetMasks();
  int glCalls() const { return calls_; }

 private:
  struct Raster {
    bool depthTest = false, depthWrite = true, stencil = false, blend = false, cull = false;
    unsigned depthFunc = 0, cullFace = 0, polygonMode = 0;
    unsigned blendSrc = 0, blendDst = 0, blendOp = 0;
    unsigned stencilFunc = 0, stencilFail = 0, stencilZFail = 0, stencilPass = 0;
    int stencilRef = 0;
    unsigned stencilMask = 0, stencilWriteMask = 0;
    std::uint32_t colourMask = 0xF;
    float zBias = 0;
    bool operator==(const Raster&) const = default;
  };
  struct Sampler {
    unsigned wrapS = 0, wrapT = 0, wrapR = 0, minFilter = 0, magFilter = 0;
    DWORD border = 0;
    float lodBias = 0, anisotropy = 1;
    bool valid = false;
    bool operator==(const Sampler&) const = default;
  };

  Raster current_{};
  bool known_ = false;
  std::array<unsigned, D3D8_STAGE_COUNT> samplers_{};
  std::array<Sampler, D3D8_STAGE_COUNT> samplerStates_{};
  int calls_ = 0;
};

}  // namespace d3d8gl
