#include "platform/d3d8gl/ShaderInterface.h"

namespace d3d8gl {

namespace {
std::string colourQualifier(bool flat) { return flat ? "flat " : ""; }
}  // namespace

std::string vertexVaryings(bool flat) {
  const std::string q = colourQualifier(flat);
  // One varying per coordinate set (not an array), so the linker drops those unread.
  return q + "out vec4 vDiffuse;\n" + q +
         "out vec4 vSpecular;\nout vec4 vTex0, vTex1, vTex2, vTex3, vTex4, vTex5, vTex6, vTex7;\nout float vFog;\n"
         "out float vFogDepth;\n";
}

std::string pixelVaryings(bool flat) {
  const std::string q = colourQualifier(flat);
  return q + "in vec4 vDiffuse;\n" + q +
         "in vec4 vSpecular;\nin vec4 vTex0, vTex1, vTex2, vTex3, vTex4, vTex5, vTex6, vTex7;\nin float vFog;\n"
         "in float vFogDepth;\nout vec4 fragColour;\n";
}

// Clip space: y is turned over so that the top row lands first in memory (GL counts
// rows from the bottom), z goes from Direct3D's 0..w to GL's -w..w, and the picture
// moves half a pixel so that pixel centres sit on integer coordinates as in Direct3D.
// Screen space (pre-transformed vertices): x, y in pixels of the target, z in 0..1, rhw.
std::string positionConventions() {
  return R"(uniform vec4 uViewport;   // x, y, width, height in pixels
uniform vec2 uPixelShift;  // half a pixel, in normalised device units
vec4 clipToGl(vec4 p) {
  p.y = -p.y;
  p.xy += uPixelShift * p.w;
  p.z = 2.0 * p.z - p.w;
  return p;
}
vec4 screenToGl(vec4 p) {
  float w = (p.w != 0.0) ? 1.0 / p.w : 1.0;
  vec2 ndc = (p.xy - uViewport.xy) / uViewport.zw * 2.0 - 1.0 + uPixelShift;
  return vec4(ndc * w, (2.0 * p.z - 1.0) * w, w);
}
)";
}

}  // namespace d3d8gl
