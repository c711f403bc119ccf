// The uniforms of a draw: matrices and lights in eye space, material, fog, factors
// and shader constants, set for whichever of them the program uses.
#include "platform/d3d8gl/GlDevice.h"
#include "platform/d3d8gl/GlMath.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

namespace d3d8gl {

using d3d8::DeviceState;

// glUniform calls act on the program in use, so `p` must be current. A location of -1 means the
// program lacks the uniform, and the test also spares the work of computing its value.
void GlDevice::setUniforms(const Program& p, const DeviceState& s) {
  const auto& u = p.uniforms;
  const auto& rs = s.renderStates;
  const D3DVIEWPORT8& v = s.viewport;
  if (u[uViewport] >= 0)
    glUniform4f(u[uViewport], static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Width),
                static_cast<float>(v.Height));
  // Where the width spans -1 to 1, 1/Width is half a pixel: at 640 pixels one pixel is 2/640, and
  // the shift sent is 1/640.
  if (u[uPixelShift] >= 0) glUniform2f(u[uPixelShift], 1.0f / static_cast<float>(v.Width), 1.0f / static_cast<float>(v.Height));
  // Either uniform needs the products, as the normal matrices are derived from them.
  if (u[uWorldView] >= 0 || u[uNormalMatrix] >= 0) {
    D3DMATRIX worldView[d3d8::D3D8_BLEND_MATRICES];
    float normals[d3d8::D3D8_BLEND_MATRICES][9];
    for (unsigned i = 0; i < d3d8::D3D8_BLEND_MATRICES; ++i) {
      // Row vectors meet the left matrix first, so this applies world, then view. Slot 0 comes
      // from s.world; worldMatrices[0] is not read.
      worldView[i] = multiply(i == 0 ? s.world : s.worldMatrices[i], s.view);
      normalMatrix(worldView[i], normals[i]);
    }
    // No transpose is asked for: a row-major matrix for row vectors has the same memory layout as
    // GL's column-major one for column vectors. The translation _41, _42, _43 sits at floats 12 to
    // 14 in both.
    if (u[uWorldView] >= 0) glUniformMatrix4fv(u[uWorldView], d3d8::D3D8_BLEND_MATRICES, GL_FALSE, &worldView[0].m[0][0]);
    if (u[uNormalMatrix] >= 0) glUniformMatrix3fv(u[uNormalMatrix], d3d8::D3D8_BLEND_MATRICES, GL_FALSE, normals[0]);
  }
  if (u[uProjection] >= 0) glUniformMatrix4fv(u[uProjection], 1, GL_FALSE, &s.projection.m[0][0]);
  if (u[uTextureMatrix] >= 0) glUniformMatrix4fv(u[uTextureMatrix], 8, GL_FALSE, &s.textureTransforms[0].m[0][0]);
  const D3DMATERIAL8& m = s.material;
  if (u[uMaterialDiffuse] >= 0) glUniform4fv(u[uMaterialDiffuse], 1, &m.Diffuse.r);
  if (u[uMaterialAmbient] >= 0) glUniform4fv(u[uMaterialAmbient], 1, &m.Ambient.r);
  if (u[uMaterialSpecular] >= 0) glUniform4fv(u[uMaterialSpecular], 1, &m.Specular.r);
  if (u[uMaterialEmissive] >= 0) glUniform4fv(u[uMaterialEmissive], 1, &m.Emissive.r);
  if (u[uMaterialPower] >= 0) glUniform1f(u[uMaterialPower], m.Power);
  float c[4];
  if (u[uGlobalAmbient] >= 0) colourOf(rs[D3DRS_AMBIENT], c), glUniform4fv(u[uGlobalAmbient], 1, c);
  if (u[uLightDiffuse] >= 0 && s.lightCount > 0) {
    // There is room for eight lights, so s.lightCount must not exceed 8.
    float diffuse[8][4], specular[8][4], ambient[8][4], position[8][4], direction[8][4], atten[8][4], spot[8][4];
    for (unsigned i = 0; i < s.lightCount; ++i) {
      const D3DLIGHT8& l = s.lights[i];
      std::memcpy(diffuse[i], &l.Diffuse, 16);
      std::memcpy(specular[i], &l.Specular, 16);
      std::memcpy(ambient[i], &l.Ambient, 16);
      // Lights are given in world space, so the view matrix alone brings them to the eye space
      // that uWorldView gives vertices. Directions are also scaled to length one, except a zero
      // direction, which stays zero.
      const D3DVECTOR pos = transformPoint(l.Position, s.view);
      const D3DVECTOR dir = transformDirection(l.Direction, s.view);
      position[i][0] = pos.x, position[i][1] = pos.y, position[i][2] = pos.z, position[i][3] = 1;
      direction[i][0] = dir.x, direction[i][1] = dir.y, direction[i][2] = dir.z, direction[i][3] = 0;
      // The range travels as the fourth component beside the three attenuation factors.
      atten[i][0] = l.Attenuation0, atten[i][1] = l.Attenuation1, atten[i][2] = l.Attenuation2, atten[i][3] = l.Range;
      // Theta and Phi are whole cone angles, so half of each is measured from the axis; a Phi of
      // 90 degrees gives cos 45 = 0.707, which can be compared with a dot product without an
      // arccosine.
      spot[i][0] = std::cos(l.Theta / 2), spot[i][1] = std::cos(l.Phi / 2), spot[i][2] = l.Falloff, spot[i][3] = 0;
    }
    // Only the first n elements are sent; those beyond keep whatever the program held before.
    const auto n = static_cast<GLsizei>(s.lightCount);
    glUniform4fv(u[uLightDiffuse], n, diffuse[0]);
    if (u[uLightSpecular] >= 0) glUniform4fv(u[uLightSpecular], n, specular[0]);
    if (u[uLightAmbient] >= 0) glUniform4fv(u[uLightAmbient], n, ambient[0]);
    if (u[uLightPosition] >= 0) glUniform4fv(u[uLightPosition], n, position[0]);
    if (u[uLightDirection] >= 0) glUniform4fv(u[uLightDirection], n, direction[0]);
    if (u[uLightAttenuation] >= 0) glUniform4fv(u[uLightAttenuation], n, atten[0]);
    if (u[uLightSpot] >= 0) glUniform4fv(u[uLightSpot], n, spot[0]);
  }
  // These states hold float bits in a DWORD: 1.0 is stored as 0x3F800000, and a numeric cast would
  // make it 1065353216.
  if (u[uFog] >= 0)
    glUniform4f(u[uFog], asFloat(rs[D3DRS_FOGSTART]), asFloat(rs[D3DRS_FOGEND]), asFloat(rs[D3DRS_FOGDENSITY]), 0.0f);
  if (u[uPointSize] >= 0) glUniform1f(u[uPointSize], asFloat(rs[D3DRS_POINTSIZE]));
  if (u[uTextureFactor] >= 0) colourOf(rs[D3DRS_TEXTUREFACTOR], c), glUniform4fv(u[uTextureFactor], 1, c);
  if (u[uFogColour] >= 0) colourOf(rs[D3DRS_FOGCOLOR], c), glUniform4fv(u[uFogColour], 1, c);
  // The reference goes out in 0..255, not 0..1: 0x80 is sent as 128.0. Bits above the low byte are
  // dropped.
  if (u[uAlphaReference] >= 0) glUniform1f(u[uAlphaReference], static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
  if (u[uBumpMatrix] >= 0) {
    float bump[8][4], luminance[8][2];
    for (unsigned i = 0; i < 8; ++i) {
      const auto& t = s.stageStates[i];
      // Column-major mat2: du' = m00 du + m10 dv, dv' = m01 du + m11 dv.
      bump[i][0] = asFloat(t[D3DTSS_BUMPENVMAT00]), bump[i][1] = asFloat(t[D3DTSS_BUMPENVMAT01]);
      bump[i][2] = asFloat(t[D3DTSS_BUMPENVMAT10]), bump[i][3] = asFloat(t[D3DTSS_BUMPENVMAT11]);
      luminance[i][0] = asFloat(t[D3DTSS_BUMPENVLSCALE]), luminance[i][1] = asFloat(t[D3DTSS_BUMPENVLOFFSET]);
    }
    glUniformMatrix2fv(u[uBumpMatrix], 8, GL_FALSE, bump[0]);
    if (u[uBumpLuminance] >= 0) glUniform2fv(u[uBumpLuminance], 8, luminance[0]);
  }
  if (u[uVertexConstants] >= 0) {
    // With an even value no shader is looked up, and the device's constants go out as they are.
    auto it = (s.vertexShader & 1) ? vertexShaders_.find(s.vertexShader) : vertexShaders_.end();
    if (it != vertexShaders_.end() && !it->second.declaredConstants.empty()) {
      // Constants loaded by the declaration cover the device's.
      auto constants = s.vertexConstants;
      // The overlay is made on a copy, so the declaration's values don't stay in the device state
      // for the next shader. A register past the end of the array is ignored.
      for (const auto& [reg, value] : it->second.declaredConstants)
        if (reg < constants.size()) constants[reg] = value;
      glUniform4fv(u[uVertexConstants], static_cast<GLsizei>(constants.size()), constants[0].data());
    } else {
      glUniform4fv(u[uVertexConstants], static_cast<GLsizei>(s.vertexConstants.size()), s.vertexConstants[0].data());
    }
  }
  if (u[uPixelConstants] >= 0)
    glUniform4fv(u[uPixelConstants], static_cast<GLsizei>(s.pixelConstants.size()), s.pixelConstants[0].data());
}

}  // namespace d3d8gl
