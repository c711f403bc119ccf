#pragma once
// The fixed-function pipeline of Direct3D 8 as generated GLSL. The key holds every
// state that changes the program's text; values (matrices, lights, material, fog,
// factors) are uniforms, so equal keys share one compiled program.
#include "platform/d3d8/D3D8BackEnd.h"

#include <array>
#include <cstdint>
#include <string>

namespace d3d8gl {

// What is bound at a stage, as the generated code must sample it.
enum class TextureKind : std::uint8_t { None, Flat, Cube, Paletted };

struct StageKey {
  std::uint32_t colourOp = 0, colourArgs[3] = {}, alphaOp = 0, alphaArgs[3] = {}, resultArg = 0;
  std::uint32_t coordIndex = 0, transformFlags = 0;
  TextureKind texture = TextureKind::None;
};

struct VertexKey {
  std::uint32_t fvf = 0;
  bool lighting = false, colourVertex = false, specular = false, normalize = false, localViewer = false;
  std::uint8_t diffuseSource = 0, ambientSource = 0, specularSource = 0, emissiveSource = 0;
  std::uint8_t lightCount = 0;
  std::array<std::uint8_t, d3d8::D3D8_MAX_ACTIVE_LIGHTS> lightTypes{};
  std::uint32_t vertexBlend = 0;
  std::uint32_t fogVertexMode = 0;  // D3DFOG_* when vertex fog is computed here, else NONE
  bool rangeFog = false;
};

struct PixelKey {
  std::uint8_t activeStages = 0;  // stages before the first disabled one
  bool specular = false;
  std::uint32_t fogTableMode = 0;  // D3DFOG_* for per-pixel fog
  bool wFog = false;                // table fog reads w (eye depth) rather than the pixel's z
  bool vertexFog = false;           // blend with the interpolated fog factor
  std::uint32_t alphaFunc = 0;      // D3DCMP_*, 0 when alpha testing is off
};

// The fixed-function key of a draw. `kinds` tells what each stage's texture is;
// `deviceWFog`, whether the device offers w-based fog (D3DPRASTERCAPS_WFOG).
struct FixedFunctionKey {
  VertexKey vertex;
  PixelKey pixel;
  std::array<StageKey, D3D8_STAGE_COUNT> stages{};
  bool flat = false;
};

FixedFunctionKey fixedFunctionKey(const d3d8::DeviceState& state, const std::array<TextureKind, D3D8_STAGE_COUNT>& kinds,
                                  bool deviceWFog);

// Bytes that identify a key (for the program cache).
void appendVertexKey(const FixedFunctionKey& key, std::string& out);
void appendPixelKey(const FixedFunctionKey& key, std::string& out);

// The GLSL 3.30 vertex and fragment shaders of a key. Both declare the shared
// varyings (ShaderInterface.h), so any vertex part links with any pixel part.
std::string fixedVertexShader(const FixedFunctionKey& key);
std::string fixedPixelShader(const FixedFunctionKey& key);

// Pieces pixel shaders share with the fixed-function one: the uniforms and helpers,
// and the end of main() (specular add, fog, alpha test) applied to `colour`.
std::string pixelUniforms();
std::string pixelTail(const FixedFunctionKey& key, bool addSpecular);

}  // namespace d3d8gl
