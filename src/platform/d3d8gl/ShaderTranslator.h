#pragma once
// Direct3D 8 shader token streams as GLSL, translated once when the shader is made.
// vs.1.0/1.1 with their declaration, ps.1.0 to ps.1.4. What is not covered (texture
// addressing beyond tex/texld/texcrd/texkill, relative addressing outside constants,
// declarations without a function, ...) makes the translation fail with the reason.
#include "platform/d3d8/D3D8Types.h"

#include <array>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

namespace d3d8gl {

// One vertex register the declaration fills from a stream.
struct VertexElement {
  unsigned stream = 0;
  unsigned offset = 0;   // bytes into the stream's vertex
  unsigned type = 0;     // D3DVSDT_*
  unsigned reg = 0;      // v0..v15
};

struct TranslatedShader {
  bool ok = false;
  std::string error;
  std::string vertexMain;  // vertex shaders: declarations and main(), without the #version line
  std::string pixelBody;   // pixel shaders: declarations and a function `vec4 shade()`
  std::vector<VertexElement> elements;
  unsigned texturesSampled = 0;  // pixel shaders: bit n for stage n (sampled through `sampleN(vec4)`)
  // Vertex shaders: constants the declaration loads, as (register, value).
  std::vector<std::pair<unsigned, std::array<float, 4>>> declaredConstants;
};

TranslatedShader translateVertexShader(const DWORD* declaration, std::size_t declarationLength,
                                       const DWORD* function, std::size_t functionLength);
TranslatedShader translatePixelShader(const DWORD* function, std::size_t functionLength);

}  // namespace d3d8gl
